/* expect r0=4 r1=-2 r2=5 r3=-3 r4=254 r5=6 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The distance of a pointer from an array taken as a char: the array's
   address narrows to its low byte, which the subtraction takes as an
   operand. From a pointer variable and from a call's value, in program
   memory and in RAM, either way round. */
const char txt[] = "hello";
char buf[] = "abcdefgh";
const char *volatile vp = &txt[1];
char *volatile vq = &buf[5];
volatile signed char r0, r1, r2, r3, r5;
volatile unsigned char r4;

const char *find(const char *s, char c)
{
    while (*s && *s != c)
        s++;
    return s;
}

void main(void)
{
    const char *p = vp;
    char *q = vq;
    r0 = (signed char)(find(txt, 'o') - txt);
    r1 = (signed char)(txt - find(txt, 'l'));
    r2 = (signed char)(q - buf);
    r3 = (signed char)(txt - (p + 2));
    r4 = (unsigned char)(p - &txt[3]);
    r5 = (signed char)(&q[1] - buf);
}
