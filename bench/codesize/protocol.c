/* A framed serial protocol parser: STX, length, payload, checksum. */
enum phase { WAIT_STX, LENGTH, PAYLOAD, CHECK };

struct parser {
    enum phase phase;
    unsigned char length, got, sum;
    unsigned char payload[8];
};

/* Static storage starts as zeros, which makes the first phase WAIT_STX. */
static struct parser p;
unsigned char frames, errors;
static const unsigned char stream[] = { 0x55, 0x02, 3, 10, 20, 30, 196, 0x02, 1, 7, 0, 0x02, 9 };

void feed(struct parser *s, unsigned char b)
{
    switch (s->phase) {
    case WAIT_STX:
        if (b == 0x02)
            s->phase = LENGTH;
        break;
    case LENGTH:
        /* PAYLOAD stores a byte before it tests for the end, so a length of 0 could not work, and
           one above 8 would run past the payload array. */
        if (b == 0 || b > sizeof s->payload) {
            errors++;
            s->phase = WAIT_STX;
            break;
        }
        s->length = b;
        s->got = 0;
        /* The checksum covers the length and the payload, but not the STX byte. */
        s->sum = b;
        s->phase = PAYLOAD;
        break;
    case PAYLOAD:
        s->payload[s->got++] = b;
        s->sum += b;
        if (s->got == s->length)
            s->phase = CHECK;
        break;
    case CHECK:
        /* The sum is formed in int, so the cast is needed to drop the carry: length 1 and payload
           7 add up to 8, and a check byte of 248 makes 256, which becomes 0. */
        if ((unsigned char)(s->sum + b) == 0)
            frames++;
        else
            errors++;
        s->phase = WAIT_STX;
        break;
    }
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < sizeof stream; i++)
        feed(&p, stream[i]);
    for (;;)
        ;
}
