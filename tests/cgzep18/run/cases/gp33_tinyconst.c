/* options */
/* options --float=32 --double=32 */
/* options --stack=reentrant */
/* options --stack=reentrant --float=32 --double=32 */
/* options --stack=hybrid */
/* options --stack=hybrid --float=32 --double=32 */
/* expect t0=0 t1=0 t2=0 t3=0 t4=0 t5=1 t6=1 t7=1 t8=0 t9=0 s0=0 */
/* A constant below the smallest normal value is zero in a format without
   denormals: stored, tested, converted to _Bool, compared and folded with
   others, as the run-time routines read it. */
union fbytes { float f; unsigned char c[sizeof(float)]; };
volatile float g = 1e-40f;
volatile float gn = -1e-40f;
const float tiny = 1e-40f;
volatile float one = 1.0f;
volatile unsigned char t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, s0;

static unsigned char truth(float f)
{
    return f ? 1 : 0;
}

void main(void)
{
    union fbytes u;
    unsigned char i;
    float f = 1e-40f;
    volatile float v = 1e-40f;
    _Bool b = tiny;
    _Bool c = f;
    t0 = 0;
    if (g || gn)
        t0 = 1;
    t1 = b;
    t2 = c;
    t3 = truth(v) | truth(tiny) | truth(1e-20f * 1e-20f);
    t4 = !(1e-40f == 0.0f);
    t5 = v == 0.0f;
    t6 = g == gn;
    t7 = one + 1e-40f == one;
    t8 = v != 0.0f;
    u.f = v;
    t9 = u.c[0] | u.c[1] | u.c[2] | (u.c[sizeof(float) - 1] & 0x7f);
    for (i = 0; i < sizeof(float); i++)
        t9 |= ((const unsigned char *)&tiny)[i];
    /* a folded product of normals below the smallest normal is zero too */
    u.f = 1e-20f * 1e-20f;
    s0 = u.c[sizeof(float) - 1];
}
