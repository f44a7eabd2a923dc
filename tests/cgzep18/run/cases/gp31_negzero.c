/* options */
/* options --float=32 --double=32 */
/* options --double=32 */
/* options --stack=reentrant */
/* options --stack=reentrant --float=32 --double=32 */
/* options --stack=hybrid */
/* options --stack=hybrid --double=32 */
/* expect t0=36 t1=36 t2=27 t3=36 t5=4 t6=180 t7=2 t8=1 t9=0 q0=0 q1=0 q2=0 q3=0 q4=1 */
/* A zero of either sign is false as a truth value with either library: a
   float and a double in globals, locals, parameters and a member, reached
   through a pointer, converted to _Bool, in if, !, && and ||. Arithmetic
   gives no -0.0 (nor does a constant): it is made from its bytes. The
   smallest normal value is true; the format has no denormals, and a
   product below it is zero. */
union fbytes { float f; unsigned char c[sizeof(float)]; } fb;
union dbytes { double d; unsigned char c[sizeof(double)]; } db;
volatile float nz, pz, lo = 1.17549435e-38f, half = 0.5f;
volatile double dnz, dpz, dlo = 1.17549435e-38;
volatile unsigned char one = 1;
struct holder { unsigned char tag; float f; } hold = {7, 1.0f};
volatile unsigned char t0, t1, t2, t3, t5, t6, t7, t8, t9;
volatile _Bool q0, q1, q2, q3, q4;

static unsigned char truths(float f)
{
    unsigned char r = 0;
    _Bool b = f;
    if (b)
        r |= 1;
    if (f)
        r |= 2;
    if (!f)
        r |= 4;
    if (f && one)
        r |= 8;
    if (f || !one)
        r |= 16;
    r |= (unsigned char)(!f << 5);
    return r;
}

static unsigned char dtruths(double d)
{
    unsigned char r = 0;
    _Bool b = d;
    if (b)
        r |= 1;
    if (d)
        r |= 2;
    if (!d)
        r |= 4;
    if (d && one)
        r |= 8;
    return r;
}

void main(void)
{
    float local;
    volatile float *p = &nz;
    fb.c[sizeof(float) - 1] = 0x80;
    nz = fb.f;
    db.c[sizeof(double) - 1] = 0x80;
    dnz = db.d;
    hold.f = nz;
    local = nz;
    t0 = truths(nz);
    t1 = truths(pz);
    t2 = truths(lo);
    t3 = truths(lo * half);
    t5 = dtruths(dnz);
    t6 = dtruths(dpz) | (unsigned char)(dtruths(dlo) << 4);
    q0 = nz;
    q1 = dnz;
    q2 = *p;
    q3 = local;
    q4 = !fb.f;
    t7 = 0;
    if (*p || local || hold.f || nz || dnz || fb.f || db.d)
        t7 = 1;
    if (!*p && !local && !hold.f && !nz && !dnz && !fb.f && !db.d)
        t7 |= 2;
    t8 = hold.f ? 0 : 1;
    t9 = (nz && one) | (unsigned char)((dnz && one) << 1) | (unsigned char)((*p && one) << 2);
}
