/* expect presses=2 */
/* (the debug writer warns 1303 on static objects) */
/* The codesize benchmark's debouncer run to its end: a const table's
   element at a byte index as the byte argument in W. */
/* Eight keys debounced by vertical counters, with press edges. */
static unsigned char cnt0, cnt1, stable;
volatile unsigned char pressed, presses;

void debounce(unsigned char raw)
{
    unsigned char delta = raw ^ stable;
    unsigned char toggle;
    cnt0 = ~(cnt0 & delta);
    cnt1 = (cnt1 ^ cnt0) & delta;
    toggle = delta & cnt0 & cnt1;
    stable ^= toggle;
    pressed |= stable & toggle;
}

void main(void)
{
    static const unsigned char inputs[] = { 0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x81, 0x81, 0x80, 0x80, 0x80, 0x80 };
    unsigned char i, bits;
    for (i = 0; i < sizeof inputs; i++) {
        debounce(inputs[i]);
        for (bits = pressed; bits; bits &= (unsigned char)(bits - 1))
            presses++;
        pressed = 0;
    }
}
