/* expect r0=2 r1=7 r2=0 r3=0 */
/* A call's result stored and tested in the same condition, for a
   pointer, a byte and an int. */
volatile unsigned char r0, r1, r2, r3;
char buf[4] = {1, 2, 0, 4};
char *nextnz(char *p)
{
    if (*p) {
        p++;
        return p;
    }
    return 0;
}
unsigned char dec(unsigned char x) { return x - 1; }
unsigned int wdec(unsigned int x) { return x - 1; }
void main(void)
{
    char *p = buf;
    unsigned char n = 0, b = 4;
    unsigned int w = 8;
    while ((p = nextnz(p)) != 0)
        n++;
    r0 = n;
    while ((b = dec(b)) != 0)
        ;
    while ((w = wdec(w)) != 0)
        r1++;
    r2 = w;
    r3 = b;
}
