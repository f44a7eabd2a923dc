/* expect d0=255 d1=128 d2=127 d3=0 d7=0 u0=9 u1=255 u2=128 u3=127 s0=-128 s1=-1 s5=127 f0=0 f1=0 f5=170 v1=2 v2=3 w0=3 w3=0 n0=1 n5=1 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* A byte copied to the element beside it in loops (a[j] = a[j - 1],
   a[j] = a[j + 1]) over unsigned and signed bytes with edge values, an
   array far in RAM, a volatile array, and a pointer parameter. */
unsigned char dn[8] = { 9, 255, 128, 127, 0, 1, 2, 3 };
unsigned char upv[8] = { 9, 255, 128, 127, 0, 1, 2, 3 };
signed char sg[6] = { 0, -128, -1, 0, 127, 5 };
unsigned char pad[200];
unsigned char far_arr[6] = { 0, 0, 1, 0x55, 0xaa, 7 };
volatile unsigned char vol[4] = { 1, 2, 3, 4 };
unsigned char viap[4] = { 1, 2, 3, 4 };
unsigned char nine[6] = { 1, 2, 3, 4, 5, 6 };
volatile unsigned char d0, d1, d2, d3, d7, u0, u1, u2, u3, f0, f1, f5, v1, v2, w0, w3, n0, n5;
volatile signed char s0, s1, s5;
volatile unsigned char count = 5;

void down(unsigned char *a, unsigned char n)
{
    unsigned char j;
    for (j = 0; j + 1 < n; j++)
        a[j] = a[j + 1];
    a[n - 1] = 0;
}

void main(void)
{
    unsigned char j;
    signed char k;
    for (j = 0; j < 7; j++)
        dn[j] = dn[j + 1];
    dn[7] = 0;
    d0 = dn[0]; d1 = dn[1]; d2 = dn[2]; d3 = dn[3]; d7 = dn[7];

    for (j = 7; j > 0; j--)
        upv[j] = upv[j - 1];
    u0 = upv[0]; u1 = upv[2]; u2 = upv[3]; u3 = upv[4];

    for (k = 5; k > 0; k--)
        sg[k] = sg[k - 1];
    s0 = sg[2]; s1 = sg[3]; s5 = sg[5];

    pad[199] = 1;
    for (j = 5; j > 1; j--)
        far_arr[j] = far_arr[j - 1];
    f0 = far_arr[0]; f1 = far_arr[2]; f5 = far_arr[5];

    for (j = 3; j > 1; j--)
        vol[j] = vol[j - 1];
    v1 = vol[2]; v2 = vol[3];

    down(viap, 4);
    w0 = viap[1]; w3 = viap[3];
    for (j = count; j > 0; j--)
        nine[j] = nine[j - 1];
    n0 = nine[1]; n5 = nine[0];
}
