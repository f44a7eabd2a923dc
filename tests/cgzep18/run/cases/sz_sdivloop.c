/* expect h0=22200 h1=24208 h2=16869 h3=55944 h4=11737 h5=62205 nz=1111 */
/* A signed int divided by 8, 16, 32 and 2048 to 16384 shifts in a loop:
   the loop's count in W and its carry must not leak into what follows
   (a compare, a sum, the next division), in place, into a destination
   and in a temporary, for a signed char widened first, and for a banked
   member, whose sign and bytes are read where they lie. Each checksum is
   h = 3h + value over the table. */
const int vals[] = { -32767 - 1, -32767, -16385, -16384, -4097, -2049, -2048, -2047, -257,
                     -33, -32, -31, -17, -16, -15, -9, -8, -7, -1, 0, 1, 7, 8, 9, 15, 16, 17,
                     31, 32, 33, 2047, 2048, 4095, 4096, 16383, 16384, 32767 };
const signed char bvals[] = { -128, -127, -33, -32, -31, -17, -16, -15, -9, -8, -7, -1, 0, 1, 7, 8, 15, 16, 17, 32, 127 };
volatile unsigned int h0, h1, h2, h3, h4;
volatile int nz;
volatile unsigned int h5;
struct big { unsigned char pad[250]; int v; } bg;

unsigned int mix(unsigned int h, int v)
{
    return h * 3u + (unsigned int)v;
}

void main(void)
{
    unsigned char i;
    int x, q;
    for (i = 0; i < sizeof vals / sizeof vals[0]; i++) {
        x = vals[i];
        q = x / 8;
        h0 = mix(h0, q);
        q = x;
        q /= 16;
        h0 = mix(h0, q);
        h1 = mix(h1, x / 32 + x / 2048);
        h1 = mix(h1, x / 4096 - x / 8192 + x / 16384);
        if (x / 16 == 0)
            nz++;
        if (x / 32 < 0)
            nz += 100;
        q = x;
        q /= 8192;
        h2 = mix(h2, q);
        bg.v = x;
        h5 = mix(h5, bg.v / 2 + bg.v / 16 - bg.v / 64);
        h5 = mix(h5, bg.v / 128 - bg.v / 256);
    }
    for (i = 0; i < sizeof bvals / sizeof bvals[0]; i++) {
        signed char b = bvals[i];
        h3 = mix(h3, b / 8);
        h3 = mix(h3, b / 16 + b / 32);
        h4 = mix(h4, (int)b / 4096 + b / 2);
    }
}
