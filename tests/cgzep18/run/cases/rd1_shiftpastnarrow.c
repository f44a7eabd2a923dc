/* expect r0=0 r1=0 r2=0 r3=0 r4=-128 r5=0 r6=-4 r7=16 */
/* A wider value shifted left and kept in a narrower variable: a constant
   count past the variable's bits leaves nothing, however the statement is
   split (the variable's own shift that far is taken for itself). */
/* options */
/* options --stack=reentrant */
typedef unsigned long u32;
volatile int v = 124;
volatile unsigned char n19 = 19, n7 = 7, n9 = 9;
volatile int r0, r1, r2, r3, r4, r5, r6, r7;
int g;
void run(void)
{
    int x = v;
    unsigned char b = (unsigned char)v;
    x = (int)((u32)(long)(x | (signed char)-20) << 19);
    r0 = x;
    g = v;
    g = (int)((u32)(long)(int)((u32)(int)(g | (signed char)-20) << (v - v)) << ((long)-573038701L & 31));
    r1 = g;
    x = v;
    x = (int)((u32)(long)(x | (signed char)-20) << n19);
    r2 = x;
    b = (unsigned char)((unsigned int)(b | 1) << 9);
    r3 = b;
    b = (unsigned char)v;
    b = (unsigned char)((unsigned int)(b | 1) << n7);
    r4 = (signed char)b;
    b = (unsigned char)v;
    b = (unsigned char)((unsigned int)(b | 1) << n9);
    r5 = b;
    x = v;
    x = (int)((u32)(long)(x | (signed char)-20) << 15 >> 15);
    r6 = x;
    x = v;
    x = (int)((u32)(long)(x & 1) << 16 | 16);
    r7 = x;
}
void main(void)
{
    run();
}
