/* expect r0=24918 r1=3158 r2=47768 r3=25761 r4=4 r5=48 */
/* Structures larger than a bank (300 and 512 bytes, across bank
   boundaries): copied between globals, through pointers and from program
   memory, 512 bytes a count whose low byte is 0. Each copy is checked by
   a hash of its bytes in order over a destination that held other bytes,
   so that a lost, doubled or shifted byte shows; single bytes past a
   bank's end read at constant offsets. */
struct big {
    unsigned char b[300];
};
struct huge {
    unsigned char b[512];
};
struct big x, y;
struct big *px, *py;
const struct big cx = {{7, 1, 2}};
struct huge z;
const struct huge cz = {{3, 4}};
volatile unsigned int r0, r1, r2, r3;
volatile unsigned char r4, r5;

void fill(unsigned char *p, unsigned int n, unsigned char k)
{
    unsigned int i;
    for (i = 0; i < n; i++)
        p[i] = (unsigned char)(i + k);
}

unsigned int hash(const unsigned char *p, unsigned int n)
{
    unsigned int i, s;
    s = 0;
    for (i = 0; i < n; i++)
        s = s * 31 + p[i];
    return s;
}

void main(void)
{
    fill(x.b, 300, 5);
    y = x;
    r0 = hash(y.b, 300);
    r5 = y.b[299];
    fill(x.b, 300, 9);
    px = &x;
    py = &y;
    *py = *px;
    r1 = hash(y.b, 300);
    y = cx;
    r2 = hash(y.b, 300);
    fill(z.b, 512, 0xAA);
    z = cz;
    r3 = hash(z.b, 512);
    r4 = z.b[1];
}
