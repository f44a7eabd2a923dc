/* expect r0=2 r1=4 r2=-4 r3=65534 r4=-2 r5=5 r6=-6 r7=3 r8=65533 r9=-1 r10=2 r11=-3 r12=1 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The distance of a called function's returned pointer from an array,
   with the call on either side: arrays in program memory and in RAM,
   taken as int, unsigned int and long, negative ones too, from an
   element's address, in elements of an int array, and from a pointer
   variable. The call's value waits in a temporary, and the distance of
   it and the address must be computed as for two variables. */
const char txt[] = "hello";
char buf[] = "abcdefgh";
const int nums[] = {10, 20, 30, 40};
volatile int r0, r2, r6, r9, r10, r11, r12;
volatile unsigned int r1, r3, r8;
volatile long r4, r5, r7;
volatile char pick = 'f';

const char *find(const char *s, char c)
{
    while (*s && *s != c)
        s++;
    return s;
}

char *findr(char *s, char c)
{
    while (*s && *s != c)
        s++;
    return s;
}

const int *findi(const int *p, int v)
{
    while (*p != v)
        p++;
    return p;
}

void main(void)
{
    const char *q = &txt[4];
    r0 = (int)(find(txt, 'l') - txt);
    r1 = (unsigned int)(find(txt, 'o') - txt);
    r2 = (int)(txt - find(txt, 'o'));
    r3 = (unsigned int)(txt - find(txt, 'l'));
    r4 = (long)(find(txt, 'e') - &txt[3]);
    r5 = (long)(findr(buf, pick) - buf);
    r6 = (int)(buf - findr(buf, 'g'));
    r7 = (long)(findr(buf, 'e') - &buf[1]);
    r8 = (unsigned int)(&buf[2] - findr(buf, 'f'));
    r9 = (int)(find(txt, 'h') - &txt[1]);
    r10 = (int)(findi(nums, 30) - nums);
    r11 = (int)(find(txt, 'e') - q);
    r12 = (int)(findr(buf, 'b') - buf);
}
