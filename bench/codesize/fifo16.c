/* A queue of 16-bit events with a count, peeked and drained in order. */
#define QLEN 8
static unsigned int queue[QLEN];
static unsigned char first, count;
unsigned int total;

static unsigned char push(unsigned int v)
{
    if (count == QLEN)
        return 0;
    queue[(first + count) % QLEN] = v;
    count++;
    return 1;
}

static unsigned char pop(unsigned int *v)
{
    if (!count)
        return 0;
    *v = queue[first];
    first = (first + 1) % QLEN;
    count--;
    return 1;
}

void main(void)
{
    unsigned int v = 100;
    while (push(v))
        v += 37;
    while (pop(&v))
        total += v;
    for (;;)
        ;
}
