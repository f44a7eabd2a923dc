/* refused 1359 */
/* A structure result larger than a bank does not fit the compiled
   stack's parameter area, where it comes back, which lies in one bank:
   the run must stop with the message, a non-zero status and no HEX or
   assembly file. */
struct big {
    unsigned char b[300];
};
struct big x;
volatile unsigned char r0;

struct big make(void)
{
    return x;
}

void main(void)
{
    x = make();
    r0 = x.b[299];
}
