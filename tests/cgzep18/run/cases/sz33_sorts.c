/* expect r0=0x2 r1=0x5a r2=0x0 r3=0x1388 r4=0x0 r5=0x211 r6=0xfe51 r7=0xff00 r8=0x2121 r9=0x8000 r10=0x7fff r11=0xffff r12=0xa01 r13=0xfff6 r14=0x4038 r15=0x5 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Sorting and queue loops over neighbouring elements: a shell sort of
   16-bit values (gaps 7, 3, 1; 0, 0xFFFF and equal values) on a small
   array in bank 0 and on one of 140 elements that crosses a bank boundary, an
   insertion sort of bytes with 0 and 255, a bubble sort of ints with
   negative values that stops once no swap happens (also on a sorted array
   and one of a single element), and a ring queue of 16-bit values that
   wraps around its end. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15;
unsigned int samples[15] = { 812, 4, 90, 65535, 1000, 2, 77, 300, 301, 9, 5000, 42, 0, 18, 65535 };
unsigned int wide[140];
unsigned char keys[10] = { 90, 14, 200, 7, 33, 33, 255, 1, 0, 60 };
int readings[12] = { 512, 3, -40, 1023, 77, 0, 250, -1, 900, -32768, 32767, 5 };
unsigned char passes;

void shellsort(unsigned int *a, unsigned char n)
{
    static const unsigned char gaps[] = { 7, 3, 1 };
    unsigned char g, i, j, gap;
    unsigned int v;
    for (g = 0; g < sizeof gaps; g++) {
        gap = gaps[g];
        for (i = gap; i < n; i++) {
            v = a[i];
            for (j = i; j >= gap && a[j - gap] > v; j -= gap)
                a[j] = a[j - gap];
            a[j] = v;
        }
    }
}

/* The same on the large array alone: 2-byte pointers. */
void shellsort_wide(unsigned int *a, unsigned char n)
{
    static const unsigned char gaps[] = { 7, 3, 1 };
    unsigned char g, i, j, gap;
    unsigned int v;
    for (g = 0; g < sizeof gaps; g++) {
        gap = gaps[g];
        for (i = gap; i < n; i++) {
            v = a[i];
            for (j = i; j >= gap && a[j - gap] > v; j -= gap)
                a[j] = a[j - gap];
            a[j] = v;
        }
    }
}

void isort(unsigned char *a, unsigned char n)
{
    unsigned char i, j, v;
    for (i = 1; i < n; i++) {
        v = a[i];
        j = i;
        while (j > 0 && a[j - 1] > v) {
            a[j] = a[j - 1];
            j--;
        }
        a[j] = v;
    }
}

void bubble(int *a, unsigned char n)
{
    unsigned char i, swapped;
    int t;
    passes = 0;
    do {
        swapped = 0;
        passes++;
        for (i = 1; i < n; i++)
            if (a[i - 1] > a[i]) {
                t = a[i - 1];
                a[i - 1] = a[i];
                a[i] = t;
                swapped = 1;
            }
        n--;
    } while (swapped);
}

#define QLEN 8
unsigned int queue[QLEN];
unsigned char first, count;

unsigned char push(unsigned int v)
{
    if (count == QLEN)
        return 0;
    queue[(first + count) % QLEN] = v;
    count++;
    return 1;
}

unsigned char pop(unsigned int *v)
{
    if (!count)
        return 0;
    *v = queue[first];
    first = (first + 1) % QLEN;
    count--;
    return 1;
}

void main(void)
{
    unsigned char i;
    unsigned int v, sum;
    shellsort(samples, 15);
    r0 = samples[0] + samples[1];                 /* 0 + 2 */
    r1 = samples[7];                              /* the median */
    r2 = samples[13] ^ samples[14];               /* 0xFFFF twice */
    r3 = samples[12];
    for (i = 0; i < 140; i++)
        wide[i] = (unsigned int)(i * 0x3F1u) ^ 0x8000u;
    shellsort_wide(wide, 140);
    sum = 0;
    for (i = 1; i < 140; i++)
        sum += wide[i] < wide[i - 1];             /* out of order pairs */
    r4 = sum;
    r5 = wide[0];
    r6 = wide[139];
    isort(keys, sizeof keys);
    r7 = keys[0] | (unsigned int)keys[9] << 8;    /* 0 and 255 */
    r8 = keys[4] | keys[5] << 8;                  /* 33 33 */
    isort(keys, 1);
    bubble(readings, 12);
    r9 = readings[0];                             /* -32768 */
    r10 = readings[11];                           /* 32767 */
    r11 = readings[2] + readings[3];              /* -1 + 0 */
    r12 = passes;
    bubble(readings, 12);                         /* sorted: one pass */
    bubble(readings + 5, 1);
    r12 = r12 << 8 | passes;
    v = 0xFFF0;
    while (push(v))
        v += 7;
    sum = 0;
    for (i = 0; i < 5; i++)
        if (pop(&v))
            sum += v;                             /* 5 * 0xFFF0 + 7 * 10 */
    while (push(v))                               /* 5 more, wrapping */
        v += 0x1001;
    r13 = sum;
    sum = 0;
    while (pop(&v))
        sum ^= v;
    r14 = sum;
    r15 = first | count << 8;
}
