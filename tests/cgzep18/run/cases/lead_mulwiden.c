/* expect s=85 t=-15 u=65521 lt=1 q=-2 */
/* A signed product widened, compared and divided keeps its sign. */
volatile int k = -3, n = 5;
volatile long s = 100, t, u;
volatile unsigned char lt;
volatile int q;
void main(void)
{
    s += k * n;
    t = k * n;
    u = (unsigned)(k * n);
    lt = k * n < 0;
    q = k * n / 7;
}
