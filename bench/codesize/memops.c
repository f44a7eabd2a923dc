/* Block memory moves: set, copy, move with overlap, compare. */
unsigned char area[40];
int diff;

void *mem_set(void *d, int c, unsigned int n)
{
    unsigned char *p = d;
    while (n--)
        *p++ = (unsigned char)c;
    return d;
}

void *mem_move(void *d, const void *s, unsigned int n)
{
    unsigned char *dp = d;
    const unsigned char *sp = s;
    /* The copy direction makes sure that overlapping source bytes are read before they are
       overwritten: upwards when the destination is lower, downwards otherwise. */
    if (dp < sp) {
        while (n--)
            *dp++ = *sp++;
    } else {
        dp += n;
        sp += n;
        while (n--)
            *--dp = *--sp;
    }
    return d;
}

int mem_cmp(const void *a, const void *b, unsigned int n)
{
    const unsigned char *p = a, *q = b;
    /* Bytes compare as unsigned, and a length of zero counts as equal. */
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 20; i++)
        area[i] = i;
    /* Bytes 5 to 19 are both source and destination here, so this takes the downward path; copying
       upwards would repeat the first five bytes. */
    mem_move(area + 5, area, 20);
    mem_set(area + 30, 0xEE, 10);
    diff = mem_cmp(area, area + 5, 5);
    for (;;)
        ;
}
