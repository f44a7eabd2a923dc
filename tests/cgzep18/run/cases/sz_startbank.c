/* expect r0=7 r1=9 r2=0 r3=0 r4=211 r5=77 */
/* The start-up code may leave BSR at the bank it cleared last: main
   selects every bank it uses, bank 0 beyond the access RAM included, and
   cleared and initialised objects in several banks read back as C says. */
struct blk { unsigned char pad[249]; unsigned char v; };
struct blk b1, b2, b3, b4;
unsigned char c0[126];
unsigned char z0[126];
struct res { unsigned char r0, r1, r2, r3; } rs;
volatile unsigned char r0, r1, r2, r3, r4, r5;
volatile unsigned char iv = 77;

void main(void)
{
    z0[125] = 211;
    b1.v = 7;
    b3.v = 9;
    rs.r0 = b1.v;
    rs.r1 = b3.v;
    rs.r2 = b2.v | b4.pad[0];
    rs.r3 = c0[0] | c0[125] | z0[0];
    r0 = rs.r0;
    r1 = rs.r1;
    r2 = rs.r2;
    r3 = rs.r3;
    r4 = z0[125];
    r5 = iv;
}
