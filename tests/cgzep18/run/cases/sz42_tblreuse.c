/* expect r_hex=7973 r_dec=-32768 r_sum=513 r_cmp=8 r_other=1193 r_moved=173 r_thru=149 r_loop=-4 r_pick=32767 r_index=2407 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Program-memory bytes read again through the same pointer: after a call
   of a routine that leaves the table registers alone, on both ways of a
   test, at s[1] twice, an element of a table again. Read afresh after a
   routine that reads another table, one that moves the pointer, a store
   through a pointer to the pointer, and in a loop that steps it. Bytes 0,
   0x7f, 0x80 and 0xff, both signednesses. */
volatile int r_hex, r_dec, r_sum, r_cmp, r_other, r_moved, r_thru, r_loop, r_pick, r_index;

static const char text[] = "0x1F1f -32768 0X7g";
static const unsigned char bytes[] = {0x00, 0x7f, 0x80, 0xff, 0x01};
static const signed char sbytes[] = {0x7f, -128, -1, 0, 1};
static const unsigned char other[] = {200, 100, 50};
const char *cursor;

static unsigned char is_digit(char c) { return c >= '0' && c <= '9'; }

static unsigned char is_upper_hex(char c) { return c >= 'A' && c <= 'F'; }

/* reads a table of its own: TABLAT and TBLPTRL change */
static unsigned char other_at(unsigned char i) { return other[i]; }

/* moves the pointer the caller reads through */
static void advance(void) { cursor++; }

static int parse(const char *s, const char **end)
{
    int v = 0, sign = 1;
    if (*s == '-') {
        sign = -1;
        s++;
    }
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        for (;; s++) {
            if (is_digit(*s))
                v = v * 16 + (*s - '0');
            else if (is_upper_hex(*s))
                v = v * 16 + (*s - 'A' + 10);
            else if (*s >= 'a' && *s <= 'f')
                v = v * 16 + (*s - 'a' + 10);
            else
                break;
        }
    } else {
        while (is_digit(*s))
            v = v * 10 - (*s++ - '0');
        *end = s;
        return sign < 0 ? v : -v;
    }
    *end = s;
    return v * sign;
}

static unsigned int sum_after_calls(const unsigned char *p)
{
    unsigned int s = 0;
    unsigned char i;
    for (i = 0; i < 5; i++) {
        unsigned char b = p[i];
        if (is_digit((char)b))
            s += 1000;
        s += p[i];
        if (is_upper_hex((char)p[i]))
            s += 2000;
        s += (unsigned int)(p[i] >> 7);
    }
    return s;
}

/* both ways of a test read the same byte again */
static unsigned char compare(const signed char *p)
{
    unsigned char n = 0;
    if (*p < 0)
        n += *p == -1 ? 1 : 2;
    else
        n += *p == 0x7f ? 3 : 4;
    if (p[1] < 0)
        n += p[1] == -128 ? 2 : 7;
    return n;
}

static int read_other(const char *s)
{
    int a = *s;
    a += other_at(1);
    a += *s;
    a += other_at(2);
    return a * 3 + *s + other_at(0) * 2;
}

static int read_moved(void)
{
    int a = *cursor;
    advance();
    a += *cursor;
    advance();
    return a + *cursor;
}

static int read_through(const char **pp)
{
    const char *s = *pp;
    int a = s[0];
    *pp = s + 1;
    a += **pp;
    a += s[0];
    return a;
}

/* an element of a table read again, and its neighbour */
static int indexed(unsigned char i)
{
    int a = bytes[i];
    if (is_digit((char)bytes[i]))
        a += 1000;
    a += bytes[i];
    a += bytes[i + 1];
    a += sbytes[i];
    return a + sbytes[i] * 3;
}

static int loop_back(const signed char *p)
{
    int a = 0;
    unsigned char i;
    for (i = 0; i < 5; i++) {
        a += p[i];
        a -= p[i] < 0 ? 1 : 0;
        a += p[i];
    }
    return a;
}

void main(void)
{
    const char *e;
    const char *q = text + 7;
    r_hex = parse(text, &e) + (e - text);
    r_dec = parse(e + 1, &e);
    r_pick = parse(e + 1, &e) + 32766 - 7 + (*e == 'g');
    r_sum = (int)sum_after_calls(bytes);
    r_cmp = compare(sbytes) + compare(sbytes + 3) - compare(sbytes + 2);
    r_other = read_other(text + 2);
    cursor = text + 7;
    r_moved = read_moved();
    r_moved += (cursor - text) * 3;
    r_thru = read_through(&q);
    r_thru += q - text;
    r_loop = loop_back(sbytes);
    r_index = indexed(0) + indexed(1) * 2 + indexed(2) * 3 + indexed(3);
}
