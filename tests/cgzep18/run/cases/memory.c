/* expect s0=55 s1=55 b0=0x5A w0=0x1234 n0=1 n1=0 len=5 m0=0x4321 m1=7 */
/* Arrays by index and by *p++, stores through RAM pointers, a pointer
   against NULL, a string read through a const pointer, a member written
   through a pointer. */
int arr[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
int s0;
volatile int s1;
unsigned char b0;
unsigned int w0;
volatile unsigned char n0, n1, len;
volatile int m0;
volatile unsigned char m1;

struct pt {
    int x;
    unsigned char y;
} point;

const char *text = "hello";

unsigned char i;
int *p;
unsigned char *bp;
unsigned int *wp;
struct pt *pp;
const char *s;

void main(void)
{
    for (i = 0; i < 10; i++)
        s0 += arr[i];
    p = arr;
    for (i = 0; i < 10; i++)
        s1 += *p++;

    bp = &b0;
    *bp = 0x5A;
    wp = &w0;
    *wp = 0x1234;

    p = 0;
    n0 = p == 0;
    p = &s0;
    n1 = p == 0;

    s = text;
    while (*s++)
        len++;

    pp = &point;
    pp->x = 0x4321;
    pp->y = 7;
    m0 = point.x;
    m1 = point.y;
}
