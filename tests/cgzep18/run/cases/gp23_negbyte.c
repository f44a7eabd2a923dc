/* expect r_addl=15297 r_addr=15297 r_sub=15167 r_inc=386 r_dec=512 r_linc=98946 r_ldec=131072 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A variable that gains or loses its own low byte (or low word), sign
   extended: the sign is the byte's before the sum overwrites it. */
volatile int v_w = 0x141, v_n = 0x1c1, v_y = 0x3b80, v_z = 0x3b00;
volatile long v_l = 0x14141L, v_m = 0x1c1c1L;
volatile int r_addl, r_addr, r_sub, r_inc, r_dec;
volatile long r_linc, r_ldec;
int w, y;
long l;

void main(void)
{
    w = v_w;
    y = v_y;
    w = (signed char)w + y;
    r_addl = w;
    w = v_w;
    w = y + (signed char)w;
    r_addr = w;
    w = v_n;
    y = v_z;
    w = y - (signed char)w;
    r_sub = w;
    w = v_w;
    w += (signed char)w;
    r_inc = w;
    w = v_n;
    w -= (signed char)w;
    r_dec = w;
    l = v_l;
    l += (int)l;
    r_linc = l;
    l = v_m;
    l -= (int)l;
    r_ldec = l;
}
