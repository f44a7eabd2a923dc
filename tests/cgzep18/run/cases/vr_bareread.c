/* warnings allowed */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=0x1234 r1=0x56 r2=0x0BCDEF r3=0x12345678 r4=7 r5=0x5A r6=0x1A2B r7=0x0102 r8=11 */
/* Volatile objects read as statements of their own: every one compiles
   and the rest of the program keeps its values. Globals, array elements at
   constant and computed indexes, members through pointers, of 1, 2, 3 and
   4 bytes; reads whose value goes into a variable never read. */
struct dev {
    unsigned char ctl;
    unsigned int data;
    unsigned long count;
    unsigned short long wide;
};

volatile unsigned char vb;
volatile unsigned int vw;
volatile unsigned short long vt;
volatile unsigned long vl;
volatile unsigned int vals[3];
volatile unsigned char vbytes[4];
volatile unsigned long vlongs[2];
volatile struct dev unit, spare;
volatile unsigned int r0;
volatile unsigned char r1, r4, r5, r8;
volatile unsigned short long r2;
volatile unsigned long r3;
unsigned int b;
volatile unsigned int r6, r7;

void touch(volatile struct dev *p, unsigned char i)
{
    p->ctl;
    p->data;
    p->count;
    p->wide;
    vals[i];
    vbytes[i];
    vlongs[i & 1];
    (void)vals[i + 1];
}

unsigned char pick(unsigned char i)
{
    unsigned int unused;
    vals[1];
    vals[1] + 3;
    (void)vals[2];
    vb;
    vw;
    vt;
    vl;
    vbytes[3];
    vlongs[1];
    unused = vals[i] + 1;
    return i + 4;
}

void main(void)
{
    vw = 0x1234;
    vb = 0x56;
    vt = 0x0BCDEF;
    vl = 0x12345678;
    vals[0] = 0x1A2B;
    vals[1] = 0x0102;
    unit.ctl = 0x5A;
    touch(&unit, 1);
    r4 = pick(3);
    touch(&spare, 0);
    r0 = vw;
    r1 = vb;
    r2 = vt;
    r3 = vl;
    r5 = unit.ctl;
    r6 = vals[0];
    r7 = vals[1];
    r8 = pick(7);
    b = vals[1] + 1;
}
