/* expect r0=14290 r1=70 r2=12458 r3=-498 r4=33958 r5=12500 r6=-41 */
/* Library rewrites deep in one statement: below nodes that have no rewrite
   rule of their own (member stores through a pointer, calls, conditionals,
   address-of), several in one statement, and one inside another. */
volatile long la = 100000, lb = 7;
volatile int ia = -300, ib = 7;
volatile unsigned char uc = 250;
volatile float fa = 2.5;
struct pair {
    int v;
    long w;
} st, *sp = &st;
volatile long r0, r1, r2, r4, r5;
volatile int r3, r6;

int id(int x)
{
    return x;
}

long idl(long x)
{
    return x;
}

void main(void)
{
    r0 = la / lb + la % lb;
    sp->w = (long)(fa * 4) * lb;
    r1 = sp->w;
    r2 = idl(la / (lb + 1)) + ia / ib;
    sp->v = id(ia % ib) * id(uc / 3);
    r3 = sp->v;
    r4 = (ia < 0 ? la / 3 : la * 3) + (long)(uc * fa);
    *&st.w = (long)((float)la / 8);
    r5 = st.w;
    r6 = *&st.v / (uc / 20 - 0);
}
