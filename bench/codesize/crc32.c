/* CRC-32 (reflected 0xEDB88320) without a table. */
unsigned long result;

unsigned long crc32(const unsigned char *p, unsigned int n)
{
    unsigned long crc = 0xFFFFFFFFUL;
    unsigned char k;
    while (n--) {
        /* The register shifts right, so the byte enters at the low end and its bit 0 is handled
           first. */
        crc ^= *p++;
        for (k = 0; k < 8; k++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
    }
    /* Empty input gives 0 in 32 bits, as the complement undoes the starting value. */
    return ~crc;
}

void main(void)
{
    static const unsigned char text[] = "The quick brown fox";
    result = crc32(text, sizeof text - 1);
    for (;;)
        ;
}
