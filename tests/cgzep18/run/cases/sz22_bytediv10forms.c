/* expect x=2 y=3 z=23 v=7 a2=20 a3=3 */
/* options */
/* options --stack=reentrant */
/* Byte / and % by 10 and 100 in the forms around the plain value: the
   value of x /= 10, x %= 10 in a compare, a volatile destination, call
   arguments and a call's result, an element through an index, and =/ and
   =% on elements. */
unsigned char x = 123;
volatile unsigned char y, z;
volatile unsigned char v = 77;
unsigned char arr[4] = {200, 201, 202, 203};
volatile unsigned char a2, a3;

unsigned char f(unsigned char a)
{
    return a;
}

void main(void)
{
    unsigned char i = 2;
    y = (x /= 10);
    if ((x %= 10) == 2)
        z = 1;
    v /= 10;
    v %= 100;
    z += f(arr[i] / 10) + f(arr[i] % 100);
    y = (unsigned char)(f(x) / 10) + (unsigned char)(arr[i + 1] % 10);
    arr[i] /= 10;
    arr[i + 1] %= 10;
    a2 = arr[2];
    a3 = arr[3];
}
