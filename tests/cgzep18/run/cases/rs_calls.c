/* expect r0=57 r1=120 r2=7 r3=8 r4=-24 r5=26 r6=1 r7=0x12345678 r8=103 r9=14 r10=11 r11=-2 r12=5 r13=44 r14=255 r15=17 r16=35 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Calls of reentrant functions inside larger expressions: each value
   leaves btemp for a temporary, and the temporaries live across a later
   call (whose callee uses btemp for its own) are kept. Values of 1, 2 and
   4 bytes, in sums, compares, conditions, returns, arguments and with
   frame operands. Under the hybrid stack only the recursive functions
   keep their frames there, and main calls them from the compiled stack,
   also through pointers. */
volatile int r0, r1, r2, r3, r4, r5, r8, r9, r10, r11, r12, r13, r15, r16;
volatile unsigned char r6, r14;
volatile long r7;
volatile int in5 = 5, in3 = 3, inm4 = -4, in7 = 7;
volatile unsigned char c9 = 9;

int f(int a) { return a + 1; }
/* Nested operators: the callee's own temporaries are btemp bytes. */
int g(int b) { return (b << 3) + ((b ^ 5) | (b & 3)); }
unsigned char cb(unsigned char c) { return c + 2; }
long lw(long v) { return v + 0x1000; }
/* A product through the run-time routine, whose parameters are not those
   of the division's and remainder's below. */
int m7(int a) { return a * in7; }

int fact(int n)
{
    if (n < 2)
        return 1;
    return n * fact(n - 1);
}
/* Under the hybrid stack fp's target keeps a compiled frame, rp's not. */
int (*fp)(int);
int (*rp)(int);

/* Frame operands next to calls, and a call's value compared at once. */
int mix(int n)
{
    int k;
    k = n + f(n) * 2;
    if (f(n) > g(1) - 10)
        k = k + 100;
    return k - g(n) + g(n - 1);
}

int depth(int n)
{
    if (n == 0)
        return 0;
    return 1 + depth(n - 1) + (f(n) - n - 1);
}

void main(void)
{
    r0 = f(in5) + g(in3) + f(in3) * 0 + 20;  /* 6 + 31 + 20 */
    r1 = fact(in5);                          /* 120 */
    r2 = 0;
    if (f(in5) < 7)
        r2 = 7;
    r3 = 2 + f(in5);                         /* 8 */
    r4 = f(inm4) * 8 + g(0) * 0;             /* -3 * 8 = -24 */
    r5 = g(f(in3)) - 10 + (f(in3) - 4);      /* g(4) = 32 + (1 | 0), -10, +0 */
    r5 += 3;                                 /* 26 */
    r6 = (cb(c9) == 11) && (cb(1) < 4);
    r7 = lw(0x12344678) + (long)f(-1);       /* 0x12345678 + 0 */
    r8 = mix(in3) + f(-1) * 0;               /* 3 + 8 + 100 - 31 + 23 */
    r9 = (f(in3) ^ g(in3)) & 0x0f;           /* 4 ^ 31 = 27, & 15 = 11 */
    r9 = r9 + (f(1) == 2) + (g(in3) != 35);  /* 11 + 1 + 1 */
    r9++;
    r10 = f(f(f(in5))) + f(in5) - f(in5);    /* 8 */
    r10 += f(2);                             /* 11 */
    r11 = -f(1);                             /* -2 */
    r12 = depth(in5) + fact(3) - 6;          /* 5 */
    r13 = cb(40) + cb(c9 - 9) * 1 + 0;       /* 42 + 2 = 44 */
    r14 = f(0x2fe);                          /* the low byte of 0x2ff */
    r15 = m7(in5) / in3 + 1 + in5 % m7(in3); /* 35 / 3 + 1 + 5 % 21 */
    fp = f;
    rp = fact;
    r16 = fp(in5) * 2 + rp(4) - fp(0);       /* 12 + 24 - 1 */
}
