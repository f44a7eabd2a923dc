/* expect rframes=2 rerrors=5 got=1 sum=0 p0=255 p2=30 phase=0 ends=0x212 */
/* The framed serial protocol parser of the code-size benchmark (STX,
   length, payload, checksum), fed its own stream and then two good
   frames; a second parser is stopped in the middle of a frame, then
   given a wrong checksum and an overlong length. */
enum phase { WAIT_STX, LENGTH, PAYLOAD, CHECK };

struct parser {
    enum phase phase;
    unsigned char length, got, sum;
    unsigned char payload[8];
};

static struct parser p, q;
unsigned char frames, errors;
static const unsigned char stream[] = { 0x55, 0x02, 3, 10, 20, 30, 196, 0x02, 1, 7, 0, 0x02, 9 };
static const unsigned char good[] = { 0x02, 3, 10, 20, 30, 193, 0x02, 1, 0xFF, 0 };
volatile unsigned char rframes, rerrors, got, sum, p0, p2, phase;
volatile unsigned int ends;

void feed(struct parser *s, unsigned char b)
{
    switch (s->phase) {
    case WAIT_STX:
        if (b == 0x02)
            s->phase = LENGTH;
        break;
    case LENGTH:
        if (b == 0 || b > sizeof s->payload) {
            errors++;
            s->phase = WAIT_STX;
            break;
        }
        s->length = b;
        s->got = 0;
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
    for (i = 0; i < sizeof good; i++)
        feed(&p, good[i]);
    got = p.got;
    sum = p.sum;
    p0 = p.payload[0];
    p2 = p.payload[2];
    phase = (unsigned char)p.phase;
    /* a second parser left in the middle of a frame, then an overlong length */
    for (i = 0; i < 4; i++)
        feed(&q, good[i]);
    ends = (unsigned int)q.phase << 8 | q.got;
    feed(&q, 20);
    feed(&q, 30);
    feed(&q, 0);
    feed(&q, 0x02);
    feed(&q, 9);
    feed(&q, 0x02);
    ends = ends + ((unsigned int)q.phase << 4);
    rframes = frames;
    rerrors = errors;
}
