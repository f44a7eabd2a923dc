/* warnings allowed */
/* expect r0=0 r1=7 r2=-7 r3=1 r4=0 r5=0 r6=7 */
/* options */
/* options --float=32 --double=32 */
/* options --stack=reentrant */
/* options --stack=hybrid --float=32 --double=32 */
/* options --opt=space */
/* Cleared float globals that nothing writes: their reads take the known
   zero, which must be a float constant (products, sums, differences,
   compares and conversions with it had no code). */
double gz;
float fz;
volatile long src = 7;
volatile long r0, r1, r2, r3, r4, r5, r6;
double k;
void main(void)
{
    k = src;
    r0 = (long)(gz * k);
    r1 = (long)(fz + k);
    r2 = (long)(gz - k);
    r3 = gz < k;
    r4 = fz > k;
    r5 = (long)gz;
    r6 = (long)(k / (fz + 1.0));
}
