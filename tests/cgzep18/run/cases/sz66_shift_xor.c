/* expect r0=0xf4 r1=0xb r2=0xf4 r3=0xa1 r4=0xf055 r5=0x5c4f r6=0xa655 r7=0xbf20 */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* options --opt=space */
/* Shift-and-xor steps on bytes whose arms both start with the shift of
   the tested byte: left with the top bit tested (CRC-8, 0x07), right with
   the low bit tested (reflected, 0x8C), the arms either way round, on a
   byte in a bank other than 0, a volatile byte and one reached through a
   pointer, over messages with 0, 0x7f, 0x80 and 0xff. */
volatile unsigned int r0, r1, r2, r3, r4, r5, r6, r7;

static const unsigned char msg[] = { 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39 };
static const unsigned char edges[] = { 0x00, 0x7f, 0x80, 0xff, 0x01, 0xfe };

unsigned char far_buf[300];
#define far_crc far_buf[299]
volatile unsigned char vcrc;

unsigned char crc8(const unsigned char *p, unsigned char n)
{
    unsigned char crc = 0, bit;
    while (n--) {
        crc ^= *p++;
        for (bit = 0; bit < 8; bit++) {
            if (crc & 0x80)
                crc = (unsigned char)((crc << 1) ^ 0x07);
            else
                crc <<= 1;
        }
    }
    return crc;
}

/* reflected, the plain arm first */
unsigned char crc8r(const unsigned char *p, unsigned char n)
{
    unsigned char crc = 0xff, bit;
    while (n--) {
        crc ^= *p++;
        for (bit = 8; bit; bit--) {
            if (!(crc & 1))
                crc >>= 1;
            else
                crc = (unsigned char)((crc >> 1) ^ 0x8c);
        }
    }
    return crc;
}

/* a global outside bank 0 */
void crc8far(const unsigned char *p, unsigned char n)
{
    unsigned char bit;
    far_crc = 0;
    while (n--) {
        far_crc ^= *p++;
        for (bit = 0; bit < 8; bit++) {
            if (far_crc & 0x80)
                far_crc = (unsigned char)((far_crc << 1) ^ 0x07);
            else
                far_crc <<= 1;
        }
    }
}

/* a volatile byte */
void crc8vol(const unsigned char *p, unsigned char n)
{
    unsigned char bit;
    vcrc = 0;
    while (n--) {
        vcrc ^= *p++;
        for (bit = 0; bit < 8; bit++) {
            if (vcrc & 1)
                vcrc = (unsigned char)((vcrc >> 1) ^ 0x8c);
            else
                vcrc >>= 1;
        }
    }
}

/* through a pointer */
void step(unsigned char *c)
{
    if (*c & 0x80)
        *c = (unsigned char)((*c << 1) ^ 0x1d);
    else
        *c <<= 1;
}

void main(void)
{
    unsigned char i, c;
    unsigned int m;
    r0 = crc8(msg, sizeof msg);
    r1 = crc8r(msg, sizeof msg);
    crc8far(msg, sizeof msg);
    r2 = far_crc;
    crc8vol(msg, sizeof msg);
    r3 = vcrc;
    r4 = crc8(edges, sizeof edges) | (unsigned int)crc8r(edges, sizeof edges) << 8;
    m = 0;
    for (i = 0; i < sizeof edges; i++) {
        c = edges[i];
        step(&c);
        m = m * 3 + c;
    }
    r5 = m;
    crc8far(edges, sizeof edges);
    crc8vol(edges, sizeof edges);
    r6 = far_crc | (unsigned int)vcrc << 8;
    /* one step of each at every edge value */
    m = 0;
    for (i = 0; i < sizeof edges; i++)
        m = m * 5 + crc8(&edges[i], 1) + crc8r(&edges[i], 1);
    r7 = m;
}
