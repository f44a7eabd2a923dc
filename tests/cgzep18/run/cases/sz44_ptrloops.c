/* expect r_fill=27066 r_copy=46166 r_str=62548 r_len=720 r_end=33101 r_call=17363 r_vol=2672 r_glob=49545 r_back=38843 r_for=17447 r_far=60664 r_ticks=10 r_near=33794 r_scan=4244 r_vloc=53630 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Loops that walk memory through a pointer: filled, copied, scanned, the
   pointer read after the loop or not, loops run no time, a call or a
   volatile pointer inside, a global pointer, and arrays out of the access
   bank reached through two-byte pointers. */
unsigned char near_a[12];
unsigned char near_b[12];
unsigned char far_a[200];
unsigned char far_b[200];
unsigned char *gp;
unsigned char *volatile vp;
volatile unsigned char ticks;
volatile unsigned int r_fill, r_copy, r_str, r_len, r_end, r_call, r_vol, r_glob, r_back, r_for, r_far, r_ticks;
volatile unsigned int r_near, r_scan, r_vloc;
unsigned char n1[16], n2[16]; /* reached only through one-byte pointers */

/* The hash depends on order and wraps at 16 bits; adding i makes even zero bytes count, so {0, 0}
   gives 0 * 3 + 0 + 1 = 1, while n of 0 gives 0. */
unsigned int sum(const unsigned char *p, unsigned char n)
{
    unsigned int s = 0;
    unsigned char i;
    for (i = 0; i < n; i++)
        s = (unsigned int)(s * 3u + p[i] + i);
    return s;
}

void fill(unsigned char *p, unsigned char n, unsigned char v)
{
    /* The test reads n before lowering it, so n of 0 writes nothing; n ends wrapped to 255 but is
       not read again. */
    while (n--)
        *p++ = v;
}

void copy(unsigned char *d, const unsigned char *s, unsigned int n)
{
    while (n--)
        *d++ = *s++;
}

void str_copy(char *d, const char *s)
{
    /* Each byte is stored before it is tested, so the terminator is copied too and "" still writes
       one byte. */
    while ((*d++ = *s++) != 0)
        ;
}

unsigned char str_len(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (unsigned char)(p - s);
}

/* Returns the address one past the last byte written, or p itself for n of 0. v wraps: five bytes
   from 0xfe are fe, ff, 00, 01, 02. */
unsigned char *fill_end(unsigned char *p, unsigned char n, unsigned char v)
{
    while (n--)
        *p++ = v++;
    return p;
}

void tick(void)
{
    ticks++;
}

void fill_call(unsigned char *p, unsigned char n, unsigned char v)
{
    while (n--) {
        *p++ = v;
        tick();
    }
}

void fill_vol(unsigned char n, unsigned char v)
{
    /* The pointer itself is volatile, so each pass must load vp and store it back; main sets it
       before the call and reads where it ended. */
    while (n--)
        *vp++ = v--;
}

void fill_glob(unsigned char n, unsigned char v)
{
    while (n--)
        *gp++ = v;
}

void fill_back(unsigned char *p, unsigned char n, unsigned char v)
{
    /* Starts one past the end and steps down before each store, so the highest address gets the
       first v. */
    p += n;
    while (n--)
        *--p = v++;
}

void fill_for(unsigned char *p, unsigned char n)
{
    unsigned char i;
    for (i = 0; i < n; i++)
        *p++ = (unsigned char)(i ^ 0x80);
}

void fill8(unsigned char *p, unsigned char n, unsigned char v)
{
    while (n--)
        *p++ = v;
}

void copy8(unsigned char *d, const unsigned char *s, unsigned char n)
{
    while (n--)
        *d++ = *s++;
}

unsigned char len8(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (unsigned char)(p - s);
}

/* the pointer read after the loop, which leaves on two ways */
unsigned char skip8(const unsigned char *p, unsigned char n)
{
    const unsigned char *q = p;
    /* Leaves at the first 0xff or after n bytes, so the result is the index of that byte, or n if
       there is none. */
    while (n--) {
        if (*q == 0xff)
            break;
        q++;
    }
    return (unsigned char)(q - p);
}

void fill_vloc(unsigned char *q, unsigned char n, unsigned char v)
{
    unsigned char *volatile p = q;
    while (n--)
        *p++ = v;
}

void main(void)
{
    unsigned char *e;
    fill(near_a, 12, 0x7f);
    fill(near_a + 3, 0, 0x11);
    fill(near_a + 4, 1, 0xff);
    fill(far_a, 200, 0x80);
    fill(far_a + 150, 0, 0x22);
    r_fill = sum(near_a, 12) ^ sum(far_a, 200);

    copy(far_b + 190, near_a, 10);
    copy(near_b, far_a + 5, 0);
    /* Reads far_b[186] to far_b[197]: four bytes still zero, then the first eight copied from
       near_a. */
    copy(near_b, far_b + 186, 12);
    copy(far_b, far_b + 100, 0);
    r_copy = sum(near_b, 12) ^ sum(far_b, 200);

    /* Writes seven bytes; near_b[7] to near_b[11] keep the earlier copy and enter the hash as
       well. */
    str_copy((char *)near_b, "walker");
    str_copy((char *)far_a + 199, "");
    str_copy((char *)far_b + 64, "a far string");
    r_str = sum(near_b, 12) + (unsigned int)(far_a[199] + 1) + sum(far_b + 64, 14);

    /* Lengths 6, 12 and 0 give 600 + 120 + 0 = 720. */
    r_len = (unsigned int)(str_len((const char *)near_b) * 100u + str_len((const char *)far_b + 64) * 10u +
                           str_len((const char *)far_a + 199));

    e = fill_end(near_a + 2, 5, 0xfe);
    r_end = (unsigned int)((e - near_a) * 256 + sum(near_a, 12));
    e = fill_end(far_a + 196, 0, 1);
    r_end ^= (unsigned int)(e - far_a);
    e = fill_end(far_a + 190, 10, 0x7e);
    r_end += (unsigned int)((e - far_a) + sum(far_a + 185, 15));

    ticks = 0;
    fill_call(near_b + 1, 7, 0x55);
    fill_call(far_b + 10, 0, 0x66);
    fill_call(far_b + 20, 3, 0x00);
    r_call = sum(near_b, 12) + sum(far_b, 30);
    /* One tick per byte stored: 7 + 0 + 3 = 10, counted from the reset above. */
    r_ticks = ticks;

    vp = near_b;
    fill_vol(12, 0x81);
    vp = far_b + 120;
    fill_vol(0, 3);
    r_vol = sum(near_b, 12) + (unsigned int)(vp - far_b);

    gp = far_a + 40;
    fill_glob(9, 0xc3);
    fill_glob(0, 0x01);
    r_glob = sum(far_a + 38, 14) + (unsigned int)(gp - far_a);

    fill_back(near_a, 12, 0xfd);
    fill_back(far_b + 100, 0, 0x44);
    /* far_b[199] gets 0x7f and far_b[195] gets 0x83. */
    fill_back(far_b + 195, 5, 0x7f);
    r_back = sum(near_a, 12) ^ sum(far_b + 190, 10);

    fill_for(near_b, 12);
    fill_for(far_a + 1, 0);
    /* Ends at far_a[198], so far_a[199] keeps the 0x87 left by fill_end. */
    fill_for(far_a + 100, 99);
    r_for = sum(near_b, 12) + sum(far_a, 200);

    r_far = sum(far_a, 200) ^ sum(far_b, 200);

    fill8(n1, 16, 0x80);
    fill8(n1 + 2, 0, 0x01);
    fill8(n1 + 15, 1, 0x7f);
    copy8(n2, n1, 16);
    copy8(n2 + 1, n1, 0);
    fill8(n1 + 4, 3, 0xff);
    copy8(n2 + 8, n1 + 2, 6);
    /* Ends the string for len8, which returns 10 from n1 and 0 from n1 + 10. */
    n1[10] = 0;
    r_near = sum(n1, 16) + sum(n2, 16) * 3u + len8((const char *)n1) + len8((const char *)n1 + 10) * 100u;
    /* The results 4, 9, 0 and 1 give 4 + 144 + 0 + 4096 = 4244. */
    r_scan = (unsigned int)(skip8(n1, 16) + skip8(n1 + 7, 9) * 16u + skip8(n1, 0) * 256u + skip8(n2 + 9, 7) * 4096u);
    fill_vloc(n1 + 1, 5, 0x5a);
    fill_vloc(n1, 0, 0x00);
    r_vloc = sum(n1, 16);
}
