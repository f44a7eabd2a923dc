/* expect rreceived=105 rdropped=5 first=0 empty=-1 wrapped=0x45D count=14 */
/* The byte ring buffer of the code-size benchmark: filled past its size
   (one slot stays free), drained, then used across the wrap of its
   indices. */
#define RING_SIZE 16

struct ring {
    unsigned char data[RING_SIZE];
    volatile unsigned char head;
    volatile unsigned char tail;
};

static struct ring rx;
unsigned int received;
unsigned char dropped;
volatile int first, empty;
volatile unsigned int wrapped;
volatile unsigned char count, rdropped;
volatile unsigned int rreceived;

unsigned char ring_put(struct ring *r, unsigned char b)
{
    unsigned char next = (unsigned char)((r->head + 1) & (RING_SIZE - 1));
    if (next == r->tail)
        return 0;
    r->data[r->head] = b;
    r->head = next;
    return 1;
}

int ring_get(struct ring *r)
{
    unsigned char b;
    if (r->head == r->tail)
        return -1;
    b = r->data[r->tail];
    r->tail = (unsigned char)((r->tail + 1) & (RING_SIZE - 1));
    return b;
}

void main(void)
{
    unsigned char i;
    int c;
    for (i = 0; i < 20; i++)
        if (!ring_put(&rx, i))
            dropped++;
    first = ring_get(&rx);
    received = (unsigned int)first;
    while ((c = ring_get(&rx)) >= 0) {
        received += (unsigned int)c;
        count++;
    }
    empty = ring_get(&rx);
    /* head and tail now at 15: the next bytes wrap to slot 0 */
    for (i = 0; i < 3; i++)
        ring_put(&rx, (unsigned char)(200 + i));
    while ((c = ring_get(&rx)) != -1)
        wrapped += (unsigned int)c;
    wrapped = wrapped + ((unsigned int)rx.head << 8) + rx.tail;
    rreceived = received;
    rdropped = dropped;
}
