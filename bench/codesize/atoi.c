/* Number parsing: decimal with sign, hexadecimal, a command line of numbers. */
static const char line[] = "set 12 -340 0x1F 7";
int values[4];
unsigned char parsed;

static unsigned char is_digit(char c) { return c >= '0' && c <= '9'; }

/* Answers the position after the number, or 0 with *out untouched when no decimal digit is found. */
const char *parse_int(const char *s, int *out)
{
    int v = 0, sign = 1;
    while (*s == ' ')
        s++;
    if (*s == '-') {
        sign = -1;
        s++;
    }
    /* Tested before the decimal case, which would read 0x1F as 0 and stop at the x. Here it gives
       1 * 16 + 15 = 31. */
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        for (;; s++) {
            if (is_digit(*s))
                v = v * 16 + (*s - '0');
            else if (*s >= 'A' && *s <= 'F')
                v = v * 16 + (*s - 'A' + 10);
            else
                break;
        }
    } else {
        if (!is_digit(*s))
            return 0;
        while (is_digit(*s))
            v = v * 10 + (*s++ - '0');
    }
    *out = v * sign;
    return s;
}

void main(void)
{
    const char *p = line + 3;
    /* The count is tested first, so no fifth number is parsed past values[3]. */
    while (parsed < 4 && (p = parse_int(p, &values[parsed])) != 0)
        parsed++;
    for (;;)
        ;
}
