/* expect r0=3 r1=400 r2=600 r3=120 r4=500 r5=122 r6=1550 r7=77 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A callee's pointer result read straight through, without a variable
   between: RAM and const targets, an int and a byte, the const pointer
   from an element's address at a byte index and from a string literal,
   and an element at a constant offset from the result. */
unsigned char buf[4] = {1, 2, 3, 4};
int ibuf[2] = {300, 400};
const int ctab[3] = {500, 600, 700};
static const unsigned char bytes[] = {11, 22, 77};
volatile unsigned char k = 2;
volatile int r0, r1, r2, r3, r4, r5, r6, r7;

unsigned char *fr(unsigned char i) { return &buf[i]; }
int *fi(unsigned char i) { return &ibuf[i]; }
const int *fc(unsigned char i) { return &ctab[i]; }
const unsigned char *fs(void) { return (const unsigned char *)"xyz"; }
const unsigned char *fb(unsigned char i) { return bytes + i; }

void main(void)
{
    unsigned char j;
    int sum = 0;
    r0 = *fr(2);
    r1 = *fi(1);
    r2 = *fc(1);
    r3 = *fs();
    r4 = *fc((unsigned char)(k - 2));
    r5 = fs()[2];
    for (j = 0; j < 3; j++)
        sum += *fc(j) + *fb(j) - *fs();
    r6 = sum;
    r7 = *fb(k);
}
