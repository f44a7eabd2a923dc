/* warnings allowed */
/* expect r0=44 r1=-56 r2=3 r3=65535 r4=1 r5=6 r6=-32768 r7=254 r8=12 */
/* Constants folded where they stand, alone, under conversions and beside
   address constants: the folds of a bare constant and of a converted one
   must give what the conversions say. */
int arr[5];
char text[] = "abcdefghijkl";
int zero = 0;
volatile int r0, r1, r2, r4, r5, r6, r8;
volatile unsigned r3;
volatile unsigned char r7;

int scaled(int k)
{
    return k * 0 + (int)(unsigned char)(k + 0);
}

void main(void)
{
    int *p = &arr[3];
    r0 = (unsigned char)300;
    r1 = (signed char)200 + zero;
    r2 = p - &arr[0];
    r3 = (unsigned)-1 + zero * 0;
    r4 = &arr[1] - &arr[0] == 1;
    r5 = sizeof arr / sizeof arr[0] + 1;
    r6 = (int)0x8000 + 0;
    r7 = (unsigned char)scaled(-2);
    r8 = (int)(sizeof text - 1) - 0;
}
