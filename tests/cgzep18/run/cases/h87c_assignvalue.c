/* expect n0=2 s0=14 n1=2 s1=0x1234 n2=3 c2=-1 n3=42 n4=8 n5=44 n6=2
   n7=49 a7=7 b7=7 c7=7 d7=0x107 r8=-300 v8=-300 n9=6 w9=-32768 */
/* An assignment whose value the expression uses: tested against a
   constant or another value by each compare, stored again (chains),
   returned and switched on, with destinations that can be read back, a
   volatile one and ones with effects of their own (*d++). */
int values[8] = { 7, -3, 0, 12, -9, 5, 1, 99 };
const int ints[4] = { 0x1234, -1, 2, 0 };
unsigned char bytes[8] = { 3, 200, 0, 9, 1, 0, 0, 0 };
char text[6] = "ab\001c";
char copy[6];
volatile int n0, s0, n1, s1, n2, c2, n3, n4, n5, n6, n7, r8, v8, n9, w9;
volatile unsigned char a7, b7, c7;
volatile unsigned int d7;
volatile int vol;
int cur;
unsigned char ucur;
signed char scur;
unsigned char idx;

int next(void)
{
    int v = values[idx];
    idx++;
    return v;
}

int stored(int x)
{
    return cur = x;
}

unsigned char pick(unsigned char i)
{
    switch (ucur = bytes[i]) {
    case 3: return 1;
    case 200: return 2;
    case 9: return 3;
    }
    return 0;
}

void main(void)
{
    int i;
    char *d;
    const char *s;
    unsigned char k;

    /* ints assigned from calls and tested, the pairs' second values summed */
    idx = 0;
    while ((cur = next()) != 1) {
        if ((cur = next()) < 0)
            n0++;
        s0 += cur;
    }
    idx = 0;
    while ((cur = next()) >= 0)
        n0++;
    for (i = 0; i < 4; i++)
        if ((s1 = ints[i]) > 1)
            n1++;
    s1 = ints[0];
    for (i = 0; i < 4; i++)
        if ((cur = ints[i]) <= 0)
            n2++;
    n2 = n2 + ((cur = 5) == 5);
    /* signed char against -1 after promotion, then a byte compared */
    c2 = 0;
    for (k = 0; k < 3; k++)
        if ((scur = (signed char)bytes[k]) == -56)
            c2 = scur / 56;
    if ((ucur = bytes[3]) > 8)
        n3 = 0x2A;
    /* a narrowed value: the byte stored, not the int */
    i = 300;
    if ((ucur = i) == 44)
        n5 = ucur;
    /* through pointers with effects: the string copy */
    d = copy;
    s = text;
    n4 = 0;
    while ((*d++ = *s++) != 0)
        n4++;
    n4 = n4 + 3 * (copy[2] == 1) + (copy[4] == 0);
    /* a volatile destination is read once, by the assignment */
    if ((vol = values[3]) == 12)
        n6 = 2;
    /* chains of assignments */
    a7 = b7 = c7 = 7;
    d7 = 0x107;
    n7 = (a7 == 7) + 0x30;
    r8 = v8 = -300;
    n9 = stored(3);
    n9 = (cur == 3) ? n9 : 0;
    w9 = cur = (int)0x8000;
    for (k = 0; k < 3; k++)
        n9 = n9 + pick(k);
    if (ucur != 0)
        n9 = 0;
}
