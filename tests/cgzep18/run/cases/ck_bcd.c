/* expect check=0 c2=3 c3=0x47 c4=86 */
/* (the debug writer warns 1303 on static objects) */
/* The codesize benchmark's BCD clock run to its end: two call results in
   one return, a call result stored through a pointer, results in &&. */
/* BCD for a real-time clock: binary to packed BCD and back, a seconds tick. */
struct clock {
    unsigned char seconds, minutes, hours; /* packed BCD */
};

static struct clock rtc = { 0x58, 0x59, 0x23 };
volatile unsigned char check, c2, c3, c4;

unsigned char to_bcd(unsigned char v) { return (unsigned char)(((v / 10) << 4) | (v % 10)); }
unsigned char from_bcd(unsigned char b) { return (unsigned char)((b >> 4) * 10 + (b & 15)); }

static unsigned char bump(unsigned char *field, unsigned char limit)
{
    unsigned char v = from_bcd(*field) + 1;
    if (v >= limit) {
        *field = 0;
        return 1;
    }
    *field = to_bcd(v);
    return 0;
}

void tick(struct clock *c)
{
    if (bump(&c->seconds, 60) && bump(&c->minutes, 60))
        bump(&c->hours, 24);
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 5; i++)
        tick(&rtc);
    check = from_bcd(rtc.minutes);
    c2 = rtc.seconds;
    c3 = to_bcd(47);
    c4 = from_bcd(0x86);
}
