/* expect r0=156 r1=90 r2=90 r3=207 r4=93 r5=95 r6=-743 r7=31382 r8=-32768 r9=-32768 r10=24186 r11=4242 r12=12107 r13=9 r14=1 r15=54535 r16=63535 r17=64535 r18=-7 r19=-7 r20=1023 r21=3 r22=77 r23=5 */
/* Elements copied between elements at variable indexes (byte, signed and
   int indexes; byte and int elements; a[i - 1] = a[i] with i = 128 in an
   array of 128 ints filling a bank; the source through a pointer
   variable), each store's address formed beside the source's. */
unsigned char b[200];
int w[128];
volatile unsigned char vn = 199, vone = 1, v127 = 127, v128 = 128;
volatile signed char vk = 7;
volatile int vki = 100;
volatile unsigned char r0, r1, r2, r3, r4, r5;
volatile int r6, r7, r8, r9, r10, r11, r12;
volatile unsigned char r13, r14;
volatile unsigned int r15, r16, r17;
volatile int r18, r19, r20, r21, r22, r23;

void fill(void)
{
    unsigned char x;
    for (x = 0; x < 200; x++)
        b[x] = x ^ 0x5A;
    for (x = 0; x < 128; x++)
        w[x] = (int)x * 257 - 1000;
}

void bytes_up(unsigned char n)
{
    unsigned char j;
    for (j = n; j > 0; j--)
        b[j] = b[j - 1];
}

void signed_index(signed char k)
{
    unsigned char *p = &b[150];
    b[k] = *p;
}

void ints_down(unsigned char n)
{
    unsigned char i;
    for (i = 0; i < n; i++)
        w[i] = w[i + 1];
}

void int_index(int k)
{
    w[k] = w[k - 3];
}

void last_pair(unsigned char i)
{
    w[i - 1] = w[i - 2];
}

void through_pointer(unsigned char i, const int *q)
{
    w[i] = *q;
}

/* Through pointer parameters that reach one small array each. */
unsigned char kb[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
unsigned int kw[15];

void shift_bytes(unsigned char *a, unsigned char n)
{
    unsigned char j;
    for (j = n; j > 0; j--)
        a[j] = a[j - 1];
}

void shift_words(unsigned int *a, unsigned char n, unsigned char gap)
{
    unsigned char j;
    for (j = n; j >= gap; j -= gap)
        a[j] = a[j - gap];
}

/* a[i - 1] = a[i] and the like through a pointer parameter: at i = 128 in
   an array of 128 ints, and in a bubble pass over 12 ints. */
int ww[128];
int rd[12] = {512, 3, -40, 1023, 77, 0, 250, -1, 900, 12, 600, 5};

void pull(int *a, unsigned char i)
{
    a[i - 1] = a[i - 2];
}

void bubble_pass(int *a, unsigned char n)
{
    unsigned char i;
    int t;
    for (i = 1; i < n; i++)
        if (a[i - 1] > a[i]) {
            t = a[i - 1];
            a[i - 1] = a[i];
            a[i] = t;
        }
}

void main(void)
{
    unsigned char x;
    fill();
    bytes_up(vn);
    r0 = b[199];
    r1 = b[1];
    r2 = b[0];
    signed_index(vk);
    r3 = b[7];
    r4 = b[8];
    r5 = b[6];
    w[127] = -32768;
    ints_down(v127);
    r6 = w[0];
    r7 = w[125];
    r8 = w[126];
    r9 = w[127];
    int_index(vki);
    r10 = w[100];
    w[126] = 4242;
    last_pair(v128);
    r11 = w[127];
    through_pointer(vone, &w[50]);
    r12 = w[1];
    shift_bytes(kb, vn - 190);
    r13 = kb[9];
    r14 = kb[1];
    for (x = 0; x < 15; x++)
        kw[x] = 65535u - x * 1000u;
    shift_words(kw, v127 - 113, vk - 4);
    r15 = kw[14];
    r16 = kw[2];
    r17 = kw[1];
    ww[126] = -7;
    ww[127] = 9;
    pull(ww, v128);
    r18 = ww[127];
    r19 = ww[126];
    bubble_pass(rd, vn - 187);
    r20 = rd[11];
    r21 = rd[0];
    r22 = rd[3];
    r23 = rd[10];
}
