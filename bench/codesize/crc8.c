/* CRC-8 (polynomial 0x07) over a message, bit by bit. */
static const unsigned char message[] = "123456789";
unsigned char result;

unsigned char crc8(const unsigned char *p, unsigned char n)
{
    /* Starting from zero means that leading zero bytes leave the result unchanged. */
    unsigned char crc = 0;
    unsigned char bit;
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

void main(void)
{
    /* The size less one keeps the string's terminating null out of the CRC. */
    result = crc8(message, sizeof message - 1);
    for (;;)
        ;
}
