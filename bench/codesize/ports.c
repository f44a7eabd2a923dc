/* Register access: a seven-segment display driven through volatile ports. */
volatile unsigned char PORTB_shadow;
volatile unsigned char PORTC_shadow;
static const unsigned char segments[10] = { 0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F };

void show(unsigned int value)
{
    unsigned char digit;
    /* The lowest decimal digit goes out first, with select bit 0. Leading zeros are shown, and
       anything above four digits is dropped. */
    for (digit = 0; digit < 4; digit++) {
        PORTC_shadow = (unsigned char)(1 << digit);
        PORTB_shadow = segments[value % 10];
        value /= 10;
    }
    PORTC_shadow = 0;
}

void main(void)
{
    unsigned int n;
    /* This shows 0, 1111 and so on up to 9999. */
    for (n = 0; n < 10000; n += 1111)
        show(n);
    for (;;)
        ;
}
