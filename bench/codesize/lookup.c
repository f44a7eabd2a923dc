/* Table lookup: a thermistor curve searched and interpolated, a gamma table. */
struct point {
    unsigned int adc;
    int tenths;
};

/* The adc column must rise, because convert stops at the first entry that is not below the
   reading. */
static const struct point curve[] = {
    { 100, 1250 }, { 200, 850 }, { 350, 560 }, { 500, 380 },
    { 650, 240 }, { 800, 110 }, { 900, 20 }, { 1000, -150 },
};
static const unsigned char gamma[16] = { 0, 1, 2, 4, 7, 11, 16, 22, 30, 39, 50, 63, 78, 95, 115, 137 };
int temperature;
unsigned char level;

int convert(unsigned int adc)
{
    unsigned char i;
    const struct point *lo, *hi;
    /* Readings at or below the first point are clamped, which also guarantees that curve[i - 1]
       exists in the loop. */
    if (adc <= curve[0].adc)
        return curve[0].tenths;
    for (i = 1; i < sizeof curve / sizeof curve[0]; i++) {
        if (adc <= curve[i].adc) {
            lo = &curve[i - 1];
            hi = &curve[i];
            /* 420 lies between 350 and 500: 560 + (-180 * 70) / 150 = 476. The product is formed
               in long so that it does not overflow a 16-bit int. */
            return lo->tenths + (int)((long)(hi->tenths - lo->tenths) * (long)(adc - lo->adc) / (long)(hi->adc - lo->adc));
        }
    }
    return curve[sizeof curve / sizeof curve[0] - 1].tenths;
}

void main(void)
{
    temperature = convert(420);
    level = gamma[9];
    for (;;)
        ;
}
