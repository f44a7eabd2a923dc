/* expect r0=21 r1=72 r2=1 r3=34 r4=108 r5=79 r6=2 r7=3284 */
/* Calls that the pattern of the statement around them writes: a returned
   call, a call compared, a call's value stored through a pointer, a word
   result assigned, a call through a pointer. Each is made with another
   bank selected than the callers of plain call statements leave, and the
   callees read a global of their own bank first; after the call the
   caller reads a global of the bank the callee leaves. */
unsigned char pa[200];
unsigned char pb[200];
unsigned char pc[200];
#define a1 pa[190]
#define b1 pb[190]
#define c1 pc[190]
volatile int r0, r1, r2, r3, r4, r5, r6, r7;

unsigned char leaf(unsigned char k)
{
    a1 += k;
    return (unsigned char)(a1 + b1);
}

int leafw(unsigned char k)
{
    a1 += k;
    return (int)a1 * 4 + c1;
}

unsigned char (*fp)(unsigned char) = leaf;

unsigned char viaRet(unsigned char k)
{
    b1 ^= 1;
    return leaf(k);
}

int viaRetW(unsigned char k)
{
    b1 ^= 2;
    return leafw(k);
}

unsigned char viaCmp(unsigned char k)
{
    b1 += 1;
    if (leaf(k) == 29)
        return 1;
    return 2;
}

void viaPtr(unsigned char *p, unsigned char k)
{
    b1 += 3;
    *p = leaf(k);
}

int viaWord(unsigned char k)
{
    int w;
    b1 += 1;
    w = leafw(k);
    return w + c1;
}

unsigned char viaFp(unsigned char k)
{
    unsigned char v;
    b1 += 2;
    v = fp(k);
    return (unsigned char)(v + a1);
}

int main(void)
{
    unsigned char out;
    a1 = 5;
    b1 = 9;
    c1 = 4;
    leaf(1);
    a1 += 2;
    leafw(2);
    r0 = viaRet(3);
    r1 = viaRetW(4);
    r2 = viaCmp(1);
    viaPtr(&out, 2);
    r3 = out;
    r4 = viaWord(5);
    r5 = viaFp(6);
    r6 = viaCmp(0);
    r7 = a1 * 100 + b1 * 10 + c1;
    return 0;
}
