/* expect r0=27 r1=27 r2=4 r3=4 r4=21 r5=0 r6=-6 r7=-6 r8=-17 r9=9 r10=-8 r11=7 r12=8 r13=1 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* Compound assignments to bit-fields whose value the expression uses: the
   value is the field's after the store, cut to its width (and, for a
   signed field, sign-extended), and the neighbouring fields keep theirs.
   A field reached through a pointer that steps is stepped once. */
struct bf {
    unsigned lo : 3;
    unsigned f : 5;
    unsigned hi : 4;
    signed s : 4;
};
struct bf x = {5, 20, 9, -3};
struct bf arr[2] = {{1, 2, 3, 4}, {6, 7, 8, -1}};
volatile int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13;
volatile int seven = 7;

void main(void)
{
    struct bf *p = arr;
    int y = seven;
    r0 = (x.f += y);          /* 20 + 7 */
    r1 = x.f;
    r2 = (x.f += 9);          /* 36 cut to 5 bits */
    r3 = x.f;
    r4 = (x.f |= 17) + r0 - r0; /* 4 | 17 */
    r5 = (x.hi -= 9);         /* 9 - 9 */
    r6 = (x.s -= 3);          /* -3 - 3 */
    r7 = x.s;
    r8 = (x.f *= 3) - 48;     /* 63 cut to 31 */
    r9 = x.lo + x.hi + 4;     /* neighbours kept: 5 + 0 + 4 */
    r10 = (x.s += 6) - 8;     /* 0 - 8 */
    r11 = (p++->f += 5);      /* 2 + 5 into arr[0] */
    r12 = (p->lo ^= 2) * 2;   /* p stepped once: arr[1], 6 ^ 2 = 4 */
    r13 = (int)(p - arr);
}
