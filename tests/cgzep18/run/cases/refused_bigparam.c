/* refused 1250 */
/* A structure parameter larger than a bank does not fit the compiled
   stack's parameter area, which lies in one bank: the run must stop with
   the message, a non-zero status and no HEX or assembly file. */
struct big {
    unsigned char b[300];
};
struct big x;
volatile unsigned char r0;

unsigned char first(struct big v)
{
    return v.b[0];
}

void main(void)
{
    r0 = first(x);
}
