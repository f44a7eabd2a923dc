/* chip 18XV300 --rom=default,-1000-ffff */
/* expect r1=1 r2=1 r3=1 rsz=3 */
/* warnings allowed */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
volatile long r1, r2, r3, rsz;
const unsigned char *p, *q;
const unsigned char table[300] = {11, 48, 85};
int *ip = (int *)&p;
int k;

/* A 3-byte pointer stepped by an int that is its own low word: the
   int's sign is the one it had before the sum overwrote it. */
void main(void)
{
    p = table + 0x80;
    k = *ip;
    q = p + k;
    p += *ip;                   r1 = p == q;
    p = table + 0x80;
    k = *ip;
    q = p - k;
    p -= *ip;                   r2 = p == q;
    p = table + 0x80;
    k = *ip;
    q = p + k;
    p = table + 0x80;
    p = p + *ip;                r3 = p == q;
    rsz = sizeof(p);
}
