/* expect rlength=8 rorder=22 at=4 lsame=5 oeq=0 olt=-2 ogt=254 none=1 empty=0 first=8 tail=0x65 */
/* The string functions of the code-size benchmark: length, copy, compare
   (the bytes unsigned) and find, with empty strings and bytes above 127.
   Each pointer parameter points where the benchmark's does (RAM, or the
   literals for the second operands). */
char buffer[32];
int order;
unsigned int length;
const char *where;
volatile int at, lsame, oeq, olt, ogt, none, empty, first, tail;
volatile unsigned int rlength;
volatile int rorder;

unsigned int str_len(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (unsigned int)(p - s);
}

char *str_copy(char *d, const char *s)
{
    char *r = d;
    while ((*d++ = *s++) != 0)
        ;
    return r;
}

int str_cmp(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return (unsigned char)*a - (unsigned char)*b;
}

const char *str_chr(const char *s, char c)
{
    for (; *s; s++)
        if (*s == c)
            return s;
    return 0;
}

void main(void)
{
    char *r;
    str_copy(buffer, "firmware");
    length = str_len(buffer);
    order = str_cmp(buffer, "firmament");
    where = str_chr(buffer, 'w');
    at = str_len(where);
    oeq = str_cmp(buffer, "firmware");
    none = 0;
    if (str_chr(buffer, 'z') == 0)
        none = 1;
    first = str_len(str_chr(buffer, 'f'));
    tail = buffer[7];
    if (buffer[8] != 0)
        tail = 0;
    r = str_copy(buffer + 20, "");
    empty = str_len(r);
    r[1] = 'x';
    if (buffer[21] != 'x')
        empty = -1;
    str_copy(buffer, "ab");
    olt = str_cmp(buffer, "ad");
    lsame = str_len(buffer + 3);
    str_copy(buffer, "\376");
    ogt = str_cmp(buffer, "");
    rlength = length;
    rorder = order;
}
