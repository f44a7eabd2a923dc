/* expect b0=-40 b1=0 b5=100 w0=-40 w3=77 w5=1023 l0=-70000 l2=12 l4=300000 m0=1 m1=1 m2=7 */
/* Sorts through pointer parameters: a[i - 1] against a[i], and both
   written back, for byte, int and long elements; then a[j] = a[j - 1]
   shifting elements up through one pointer. */
signed char bytes[6] = { 5, 100, -40, 7, 0, 9 };
int words[6] = { 512, 3, -40, 1023, 77, 0 };
long longs[5] = { 5, 300000L, -70000L, 12, 99 };
unsigned char moved[5] = { 1, 3, 7, 9, 11 };
volatile signed char b0, b1, b5;
volatile int w0, w3, w5;
volatile long l0, l2, l4;
volatile unsigned char m0, m1, m2;

void sortBytes(signed char *a, unsigned char n)
{
    unsigned char i, swapped;
    signed char t;
    do {
        swapped = 0;
        for (i = 1; i < n; i++)
            if (a[i - 1] > a[i]) {
                t = a[i - 1];
                a[i - 1] = a[i];
                a[i] = t;
                swapped = 1;
            }
    } while (swapped);
}

void sortWords(int *a, unsigned char n)
{
    unsigned char i, swapped;
    int t;
    do {
        swapped = 0;
        for (i = 1; i < n; i++)
            if (a[i - 1] > a[i]) {
                t = a[i - 1];
                a[i - 1] = a[i];
                a[i] = t;
                swapped = 1;
            }
    } while (swapped);
}

void sortLongs(long *a, unsigned char n)
{
    unsigned char i, j;
    long t;
    for (i = 1; i < n; i++) {
        t = a[i];
        j = i;
        while (j > 0 && a[j - 1] > t) {
            a[j] = a[j - 1];
            j--;
        }
        a[j] = t;
    }
}

void shiftUp(unsigned char *a, unsigned char n)
{
    unsigned char j;
    for (j = n - 1; j > 0; j--)
        a[j] = a[j - 1];
}

void main(void)
{
    sortBytes(bytes, 6);
    sortWords(words, 6);
    sortLongs(longs, 5);
    shiftUp(moved, 5);
    b0 = bytes[0];
    b1 = bytes[1];
    b5 = bytes[5];
    w0 = words[0];
    w3 = words[3];
    w5 = words[5];
    l0 = longs[0];
    l2 = longs[2];
    l4 = longs[4];
    m0 = moved[0];
    m1 = moved[1];
    m2 = moved[3];
}
