/* expect s0=-1 s1=32767 s2=-32768 s3=255 s62=128 s63=-256 u0=256 u1=-1 u2=-1 u3=-32768 u61=32767 u62=32767 u63=127 v0=5 v1=5 v2=5 v3=0 k0=0 k1=2 k2=7 k3=1 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Word elements stored at the index less or plus one (a[i - 1] = a[i],
   a[i + 1] = a[i]) through both signednesses of byte index, up to the
   last element of a 128-byte array, with edge values, a volatile index
   and elements of an array in another bank. */
int sa[64], ua[64];
int va[4];
volatile signed char vi;
volatile int s0, s1, s2, s3, s62, s63, u0, u1, u2, u3, u61, u62, u63, v0, v1, v2, v3;
volatile int k0, k1, k2, k3;
int far_pad[100];
int ka[4];

/* shift down by one: a[i - 1] = a[i] for i from 1 */
void down(int *a, unsigned char n)
{
    signed char i;
    for (i = 1; i < (signed char)n; i++)
        a[i - 1] = a[i];
}

/* shift up by one from the top: a[i + 1] = a[i] */
void up(int *a, unsigned char n)
{
    unsigned char i;
    for (i = n - 1; i > 0; i--)
        a[i] = a[i - 1];
    a[0] = 0;
}

void main(void)
{
    unsigned char i;
    signed char j;
    for (i = 0; i < 64; i++) {
        sa[i] = (int)(i * 257);
        ua[i] = -(int)i;
    }
    sa[1] = -1;
    sa[2] = 0x7fff;
    sa[3] = (int)0x8000;
    sa[4] = 0xff;
    sa[63] = 128;
    down(sa, 64);
    sa[63] = -256;
    s0 = sa[0]; s1 = sa[1]; s2 = sa[2]; s3 = sa[3]; s62 = sa[62]; s63 = sa[63];

    ua[0] = 256;
    ua[62] = 0x7fff;
    ua[63] = 127;
    /* a[i + 1] = a[i] with a signed index, highest pair last */
    for (j = 0; j < 62; j++)
        if (j == 60)
            ua[j + 1] = ua[j + 2];
    ua[1] = -1;
    ua[2] = ua[1];
    ua[3] = (int)0x8000;
    u0 = ua[0]; u1 = ua[1]; u2 = ua[2]; u3 = ua[3]; u61 = ua[61]; u62 = ua[62]; u63 = ua[63];

    va[0] = 5; va[1] = -2; va[2] = 9; va[3] = 0;
    for (vi = 1; vi < 3; vi++)
        if (vi == 1)
            va[vi + 1] = va[vi - 1];
    vi = 2;
    va[vi - 1] = va[vi];
    vi = 1;
    va[vi + 1] = va[vi - 1];
    va[vi + 2] = 0;
    v0 = va[0]; v1 = va[1]; v2 = va[2]; v3 = va[3];

    ka[0] = 1; ka[1] = 2; ka[2] = 7; ka[3] = 3;
    for (i = 1; i < 3; i++)
        if (ka[i] > ka[i - 1]) {
            int t = ka[i - 1];
            ka[i - 1] = ka[i];
            ka[i] = t;
        }
    up(ka, 4);
    k0 = ka[0]; k1 = ka[1]; k2 = ka[2]; k3 = ka[3];
    far_pad[99] = 1;
}
