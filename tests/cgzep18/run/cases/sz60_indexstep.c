/* expect r0=0x0 r1=0x7f01 r2=0x807f r3=0xff80 r4=0x8180 r5=0x7f00 r6=0x8002 r7=0x100 r8=0x7fa r9=0x41b3 r10=0x384f r11=0xa492 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* Index walks over byte arrays whose element address the optimizer keeps in
   an FSR between passes: insertion sorts walking down (unsigned bytes with 0,
   0x7f, 0x80 and 0xff, and signed ones), a shift walking up, a walk whose
   index is copied first, one whose index steps by two, one over a volatile
   index, and one in an array of 200 bytes outside the access bank, at
   indices up to 199. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11;
unsigned char keys[9] = { 0x80, 0, 0xff, 0x7f, 1, 0x7f, 0xfe, 0x81, 0 };
signed char skeys[8] = { -1, 127, -128, 0, 1, -127, 126, -1 };
unsigned char shift[7] = { 1, 2, 3, 0xff, 0x80, 0x7f, 0 };
unsigned char big[200];
volatile unsigned char vj;

void isort(void)
{
    unsigned char i, j, v;
    for (i = 1; i < sizeof keys; i++) {
        v = keys[i];
        j = i;
        while (j > 0 && keys[j - 1] > v) {
            keys[j] = keys[j - 1];
            j--;
        }
        keys[j] = v;
    }
}

void ssort(void)
{
    unsigned char i, j;
    signed char v;
    for (i = 1; i < sizeof skeys; i++) {
        v = skeys[i];
        for (j = i; j > 0 && skeys[j - 1] > v; j--)
            skeys[j] = skeys[j - 1];
        skeys[j] = v;
    }
}

/* shift left by one, the first byte going round to the end */
void rotate(void)
{
    unsigned char j, first = shift[0];
    for (j = 0; j + 1 < sizeof shift; j++)
        shift[j] = shift[j + 1];
    shift[j] = first;
}

unsigned int copied(unsigned char i)
{
    unsigned char j;
    unsigned int s = 0;
    s += keys[i];
    j = i;
    while (j) {
        s += keys[j];
        j--;
        s += keys[j];
    }
    return s;
}

unsigned int bytwo(void)
{
    unsigned char j = 7;
    unsigned int s = 0;
    do {
        s = s * 3 + keys[j];
        s += keys[j + 1];
        j -= 2;
    } while (j < 200);
    return s;
}

unsigned int volatile_index(void)
{
    unsigned int s = 0;
    for (vj = 6; vj; vj--)
        s = s * 5 + keys[vj] + keys[vj - 1];
    return s;
}

unsigned int bigwalk(void)
{
    unsigned char j;
    unsigned int s = 0;
    for (j = 0; j < 200; j++)
        big[j] = (unsigned char)(j * 7 + 3);
    j = 199;
    while (j > 100) {
        big[j] = big[j - 1];
        j--;
    }
    for (j = 98; j < 200; j++)
        s = s * 3 + big[j] + big[j + 1 < 200 ? j + 1 : 0];
    return s;
}

void main(void)
{
    isort();
    r0 = keys[0] + keys[1] * 256u;
    r1 = keys[2] + keys[3] * 256u;
    r2 = keys[4] + keys[5] * 256u;
    r3 = keys[6] + keys[7] * 256u + keys[8];
    ssort();
    r4 = (unsigned char)skeys[0] + (unsigned char)skeys[1] * 256u;
    r5 = (unsigned char)skeys[4] + (unsigned char)skeys[7] * 256u;
    rotate();
    r6 = shift[0] + shift[3] * 256u;
    r7 = shift[5] + shift[6] * 256u;
    r8 = copied(8) + copied(0);
    r9 = bytwo();
    r10 = volatile_index();
    r11 = bigwalk();
}
