/* expect q0=0x4444 q1=0x1234 q7=0x3333 w0=0x2222 w1=0x3333 total=0x66 */
/* A ring of words indexed by (first + count) % 8: the index is a
   remainder's result narrowed and scaled in its temporary. */
unsigned int queue[8];
unsigned char first = 5, count;
volatile unsigned int q0, q1, q7, w0, w1;
volatile unsigned char total;
volatile int k = 3;
volatile unsigned char j = 7;

unsigned char push(unsigned int v)
{
    if (count == 8)
        return 0;
    queue[(first + count) % 8] = v;
    count++;
    return 1;
}

void main(void)
{
    unsigned int v = 0x1111;
    unsigned char i;
    for (i = 0; i < 4; i++) {
        push(v);
        v += 0x1111;
    }
    queue[(unsigned char)(k * 3) & 3] = 0x1234;
    q0 = queue[0];
    q1 = queue[1];
    q7 = queue[7];
    w0 = queue[(first + 1) % 8];
    w1 = queue[(unsigned char)(first + k - 1) & 7];
    total = (unsigned char)(queue[(first + 2) % 8] >> 8) + (unsigned char)(queue[j] >> 4);
}
