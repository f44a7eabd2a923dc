/* expect r0=0x8000 r1=0x7fff r2=0x3165 r3=0x8000 r4=0xffff r5=0x5fbf r6=0x0 r7=0x7052 r8=0xffff r9=0x81db r10=0xfffd r11=0xff */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* An element's address loaded again after steps through the element
   before it: bubble sorts of ints (in bank 0 past the access bank) and of
   longs with 0, -1, 0x7fff, 0x8000, 0xff and 0x100, of unsigned ints
   through a pointer parameter, a shell sort that moves words down by a
   gap, and neighbours read, then the first again. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11;
unsigned char pad0[100], pad1[120];
int ints[30];
long longs[16];
const int ints0[9] = { 0x7fff, -1, 0, (int)0x8000, 0xff, 0x100, -256, 1, 0x7fff };
const long longs0[6] = { 0x10000L, -1L, 0x7fffffffL, 0L, 0xffffL, (long)0x80000000UL };
unsigned int words[8] = { 0xffff, 0x00ff, 0x0100, 0, 0x8000, 0x7fff, 0x00ff, 1 };
unsigned char small[5] = { 0xff, 0, 0x80, 0x7f, 1 };

/* a[i - 1] compared with a[i], then swapped through a temporary */
void bubble_ints(void)
{
    unsigned char i, swapped, n = 9;
    int t;
    do {
        swapped = 0;
        for (i = 1; i < n; i++)
            if (ints[i - 1] > ints[i]) {
                t = ints[i - 1];
                ints[i - 1] = ints[i];
                ints[i] = t;
                swapped = 1;
            }
        n--;
    } while (swapped);
}

void bubble_longs(void)
{
    unsigned char i, swapped;
    long t;
    do {
        swapped = 0;
        for (i = 1; i < 6; i++)
            if (longs[i - 1] > longs[i]) {
                t = longs[i - 1];
                longs[i - 1] = longs[i];
                longs[i] = t;
                swapped = 1;
            }
    } while (swapped);
}

/* the same through a pointer parameter */
void bubble_words(unsigned int *a, unsigned char n)
{
    unsigned char i;
    unsigned int t;
    while (n > 1) {
        for (i = 1; i < n; i++)
            if (a[i - 1] > a[i]) {
                t = a[i - 1];
                a[i - 1] = a[i];
                a[i] = t;
            }
        n--;
    }
}

void shell_words(void)
{
    unsigned char i, j, gap;
    unsigned int v;
    for (gap = 4; gap; gap >>= 1)
        for (i = gap; i < 8; i++) {
            v = words[i];
            for (j = i; j >= gap && words[j - gap] < v; j -= gap)
                words[j] = words[j - gap];
            words[j] = v;
        }
}

/* a byte and the int after it read, then the first again */
unsigned int pairs(void)
{
    unsigned char i;
    unsigned int s = 0;
    for (i = 0; i + 1 < 9; i++)
        s += (unsigned int)ints[i + 1] - (unsigned int)ints[i] + (unsigned int)(ints[i] >> 8);
    return s;
}

unsigned int sig(unsigned int *w, unsigned char n)
{
    unsigned int s = 0;
    unsigned char i;
    for (i = 0; i < n; i++)
        s = (unsigned int)((s << 3) | (s >> 13)) ^ w[i];
    return s;
}

void main(void)
{
    unsigned char k;
    for (k = 0; k < 100; k++)
        pad0[k] = pad1[k] = k;
    for (k = 0; k < 9; k++)
        ints[k] = ints0[k];
    for (k = 0; k < 6; k++)
        longs[k] = longs0[k];
    bubble_ints();
    r0 = (unsigned int)ints[0];
    r1 = (unsigned int)ints[8];
    r2 = sig((unsigned int *)ints, 9);
    bubble_longs();
    r3 = (unsigned int)(longs[0] >> 16);
    r4 = (unsigned int)longs[5];
    r5 = sig((unsigned int *)longs, 12);
    bubble_words(words, 8);
    r6 = words[0];
    r7 = sig(words, 8);
    shell_words();
    r8 = words[0];
    r9 = sig(words, 8);
    r10 = pairs();
    bubble_words((unsigned int *)small, 2);
    r11 = small[0] | (small[1] << 8);
}
