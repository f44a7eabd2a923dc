/* A byte ring buffer between a receive routine and the main loop. */
#define RING_SIZE 16

struct ring {
    unsigned char data[RING_SIZE];
    volatile unsigned char head;
    volatile unsigned char tail;
};

static struct ring rx;
unsigned int received;
unsigned char dropped;

unsigned char ring_put(struct ring *r, unsigned char b)
{
    /* The mask wraps 15 to 0 and works only while RING_SIZE is a power of two. */
    unsigned char next = (unsigned char)((r->head + 1) & (RING_SIZE - 1));
    /* One slot stays empty, since equal indexes mean an empty ring; 16 slots hold 15 bytes. Of the
       20 puts in main, 5 are dropped. */
    if (next == r->tail)
        return 0;
    r->data[r->head] = b;
    r->head = next;
    return 1;
}

int ring_get(struct ring *r)
{
    unsigned char b;
    /* Stored bytes come back as 0 to 255, so -1 cannot be mistaken for data. */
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
    while ((c = ring_get(&rx)) >= 0)
        received += (unsigned int)c;
    for (;;)
        ;
}
