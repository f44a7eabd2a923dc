/* chip 18F452 --errata=lfsr */
/* options --stack=compiled */
/* options --stack=reentrant */
/* absent lfsr */
/* expect r0=0x0E r1=0x1E r2=0x2E r3=0x3E r4=0x4E r5=0x5E r6=0x6E r7=0x7E r8=0x8E */
/* With the lfsr work-around structures are copied, returned and passed,
   and elements of an object across banks reached, with the FSRs loaded
   through W; the start-up code clears and copies the same way. */
struct rec { unsigned char b[12]; };
struct big { unsigned char b[300]; };
struct rec ga, gb, gc, arr[3];
struct rec *volatile pa = &ga, *volatile pb = &gb;
struct big bx, by;
unsigned char span[600];
unsigned char seeded[4] = {1, 2, 3, 4};
volatile unsigned char k = 2;
volatile unsigned char r0, r1, r2, r3, r4, r5, r6, r7, r8;

struct rec make(unsigned char base)
{
    struct rec t;
    unsigned char i;
    for (i = 0; i < 12; i++)
        t.b[i] = (unsigned char)(base + i);
    return t;
}

void main(void)
{
    struct rec loc;
    unsigned char i;
    for (i = 0; i < 12; i++)
        ga.b[i] = (unsigned char)(i + 3);
    gb = ga;
    r0 = gb.b[11];
    *pb = ga;
    gc = *pa;
    r1 = (unsigned char)(gc.b[11] + 0x10);
    gc = make(0x23);
    r2 = gc.b[11];
    loc = gc;
    loc.b[11] += 1;
    r3 = (unsigned char)(loc.b[11] + 0x0F);
    ga = loc;
    r4 = (unsigned char)(ga.b[0] + 0x2B);
    bx.b[299] = 0x5E;
    by = bx;
    r5 = by.b[299];
    span[590] = 0x6E;
    r6 = span[590];
    loc = ga;
    *pa = loc;
    r7 = (unsigned char)(pa->b[5] + 0x56);
    arr[k] = gb;
    gc = arr[k];
    r8 = (unsigned char)(gc.b[7] + seeded[3] + 0x80);
}
