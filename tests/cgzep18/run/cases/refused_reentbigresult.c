/* refused 1465 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A reentrant function's structure result comes back on the software
   stack, whose bytes are reached by offsets of at most 127: one of 130
   bytes must stop the run with the frame-size message, a non-zero status
   and no HEX or assembly file, not with "no rule matched". The recursion
   makes the function reentrant under the hybrid stack too. */
struct big {
    unsigned char b[130];
};
struct big x;
volatile unsigned char r0;

struct big make(unsigned char k)
{
    if (k)
        return make((unsigned char)(k - 1));
    x.b[129] = 9;
    return x;
}

void main(void)
{
    x = make(2);
    r0 = x.b[129];
}
