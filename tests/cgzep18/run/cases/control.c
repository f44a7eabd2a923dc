/* expect a=1 b=2 w=10 f=45 d=3 br=5 co=20 g=3 sh=0xFFFF */
/* if/else, while, for, do, break, continue and goto. */
volatile unsigned char a, b, w, f, d, br, co, g;
unsigned int bit;
volatile unsigned int sh;
unsigned char three;
unsigned char i;

void main(void)
{
    three = 3;
    if (three > 2)
        a = 1;
    else
        a = 2;
    if (three < 2)
        b = 1;
    else
        b = 2;

    i = 0;
    while (i < 10)
        i++;
    w = i;

    for (i = 0; i < 10; i++)
        f += i;

    do
        d++;
    while (d < 3);

    for (i = 0;; i++)
        if (i == 5)
            break;
    br = i;

    for (i = 0; i < 10; i++) {
        if (i & 1)
            continue;
        co += i;
    }

again:
    g++;
    if (g < 3)
        goto again;

    /* a variable count of 0 to 15 */
    for (i = 0; i < 16; i++) {
        bit = 1;
        bit = bit << i;
        sh |= bit;
    }
}
