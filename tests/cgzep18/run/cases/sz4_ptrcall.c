/* expect h0=9106 h1=36345 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* *p = f(...) through a pointer variable stores the call's value after the
   call: byte and word values, one- and two-byte pointers, near and far
   objects, callees that use fsr0 themselves, nested calls and the object
   read back into the next call. Each checksum is h = 31h + value. */
unsigned char bnear[4];
unsigned int wnear[4];
unsigned char bfar[300];
unsigned int wfar[140];
unsigned char work[8] = { 9, 8, 7, 6, 5, 4, 3, 2 };
volatile unsigned int h0, h1;

unsigned int mix(unsigned int h, unsigned int v)
{
    return h * 31u + v;
}

/* Callees that use fsr0 themselves. */
unsigned char sumb(unsigned char n)
{
    unsigned char *p = work, s = 0;
    while (n--)
        s += *p++;
    return s;
}

unsigned int sumw(unsigned char n)
{
    unsigned char *p = work;
    unsigned int s = 0x8000;
    while (n--)
        s = s * 3 + *p++;
    return s;
}

unsigned char incb(unsigned char v)
{
    return (unsigned char)(v + 1);
}

/* One-byte pointers: near objects only. */
void storeb0(unsigned char *p, unsigned char n)
{
    *p = sumb(n);
}

void storew0(unsigned int *p, unsigned char n)
{
    *p = sumw(n);
}

/* Two-byte pointers: near and far objects. */
void storeb(unsigned char *p, unsigned char n)
{
    *p = incb(sumb(n));
    p++;
    *p = sumb(n);
    *p = incb(*p);
}

void storew(unsigned int *p, unsigned char n)
{
    *p = sumw(n);
    p++;
    *p = sumw((unsigned char)(n + 1));
}

void main(void)
{
    unsigned char n, i;
    unsigned int s0 = 0, s1 = 0;
    for (n = 0; n < 8; n++) {
        storeb0(&bnear[n & 3], n);
        storew0(&wnear[n & 3], n);
        storeb(&bnear[1], n);
        storeb(&bfar[290 + n], n);
        storew(&wnear[2], n);
        storew(&wfar[130 + n], n);
        for (i = 0; i < 4; i++) {
            s0 = mix(s0, bnear[i]);
            s1 = mix(s1, wnear[i]);
        }
        s0 = mix(s0, bfar[290 + n]);
        s0 = mix(s0, bfar[291 + n]);
        s1 = mix(s1, wfar[130 + n]);
        s1 = mix(s1, wfar[131 + n]);
    }
    h0 = s0;
    h1 = s1;
}
