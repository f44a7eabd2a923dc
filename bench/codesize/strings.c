/* The string functions a firmware carries: length, copy, compare, find. */
char buffer[32];
int order;
unsigned int length;
const char *where;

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
    /* The test follows the assignment, so the terminator is copied too. */
    while ((*d++ = *s++) != 0)
        ;
    return r;
}

int str_cmp(const char *a, const char *b)
{
    /* Checking only a for its end is enough: if b ends first, the characters differ. */
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return (unsigned char)*a - (unsigned char)*b;
}

const char *str_chr(const char *s, char c)
{
    /* The terminator is not searched, so looking for 0 gives a null pointer. */
    for (; *s; s++)
        if (*s == c)
            return s;
    return 0;
}

void main(void)
{
    str_copy(buffer, "firmware");
    length = str_len(buffer);
    /* The strings first differ at w against a, so order becomes 119 - 97 = 22. */
    order = str_cmp(buffer, "firmament");
    where = str_chr(buffer, 'w');
    for (;;)
        ;
}
