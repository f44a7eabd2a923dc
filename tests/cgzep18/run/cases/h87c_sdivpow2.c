/* expect h2=4426 h4=42656 h8=35158 h16=29366 h32=13006 h64=28762 h128=41512 n64=135 hl=7606 u3=4068 hw=38373 */
/* routines ___lwdiv */
/* A signed int divided by 2 to 16384, and its remainder by 2 to 128, in
   line: the quotient truncated toward zero and the remainder with the
   dividend's sign, over negative, zero and positive values with INT_MIN and
   INT_MAX, as a statement, nested, compound, from a volatile source, into
   a volatile destination, compared, passed and returned. Each checksum
   is h = 9h + value over the table. An unsigned division by 3 still calls
   its routine; no signed routine is linked. */
const int vals[] = { -32767 - 1, -32767, -257, -256, -255, -129, -128, -127, -65, -64, -63,
                     -33, -32, -31, -17, -16, -15, -9, -8, -7, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4,
                     5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 32767,
                     -16385, -16384, -16383, -8193, -8192, -1025, -1024, -1023, -513, -512, -511,
                     511, 512, 1023, 1024, 8191, 8192, 16383, 16384, 32766 };
#define N (sizeof vals / sizeof vals[0])
volatile unsigned int h2, h4, h8, h16, h32, h64, h128, hl, u3, hw;
volatile int n64;
volatile int vx, vq;
int arg;
long wide;

unsigned int mix(unsigned int h, int v)
{
    return (h << 3) + h + (unsigned int)v;
}

void take(int v)
{
    arg = v;
}

int div128(int v)
{
    return v / 128;
}

int mod128(int v)
{
    return v % 128;
}

void main(void)
{
    unsigned char i;
    int x, q, r, y, z;
    unsigned int u;
    for (i = 0; i < N; i++) {
        x = vals[i];
        q = x / 2;
        r = x % 2;
        h2 = mix(mix(h2, q), r);
        q = (x / 4) ^ 0x5A5A;
        r = (x % 4) + 1000;
        h4 = mix(mix(h4, q), r);
        y = x;
        y /= 8;
        z = x;
        z %= 8;
        h8 = mix(mix(h8, y), z);
        vx = x;
        q = vx / 16;
        r = vx % 16;
        h16 = mix(mix(h16, q), r);
        vq = x / 32;
        q = vq;
        vq = x % 32;
        h32 = mix(mix(h32, q), vq);
        if (x / 64 < -100)
            n64++;
        if (x % 64 == -1)
            n64 += 16;
        take(x % 64);
        h64 = mix(h64, arg);
        take(x / 64);
        h64 = mix(h64, arg);
        h128 = mix(mix(h128, div128(x)), mod128(x));
        wide = 65536L * 3 + x;
        hl = mix(mix(hl, (int)wide / 4), (int)wide % 8);
        u = (unsigned int)x;
        u3 = mix(u3, (int)(u / 3));
        q = x / 256;
        y = x;
        y /= 512;
        hw = mix(mix(hw, q), y);
        q = (x / 1024) ^ 0x1234;
        hw = mix(mix(hw, q), vx / 8192);
        take(x / 16384);
        hw = mix(hw, arg);
    }
}
