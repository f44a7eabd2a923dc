/* expect r0=13398 r1=13398 r2=700 out=-82350 triple=0x9C9C9C t2=0x9C9C9C e0=110 e1=74 */
struct pid { int kp, ki, kd; long integral; int last; };
struct pid loop = { 200, -10, 50, 1000, 7 };
struct pid *volatile lp = &loop;
volatile long acc = 0x12345678;
volatile long out;
int ya[3];
volatile int r0, r1, r2;
volatile unsigned char r = 1;
volatile int error = -300;
const unsigned char in[4] = { 0x7A, 0x9C, 0x10, 0x80 };
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
volatile unsigned char i0 = 1;
volatile unsigned long triple, t2;
volatile char e0, e1;
void main(void)
{
    struct pid *c = lp;
    r0 = (int)(acc >> 8);
    ya[r] = (int)(acc >> 8);
    r1 = ya[1];
    c->integral += error;
    /* The integral has already been stepped to 700 and error - last is -307, so the sum is -60000
       - 7000 - 15350 = -82350. Without the widening, 200 * -300 would not fit a 16-bit int. */
    out = (long)c->kp * error + (long)c->ki * c->integral + (long)c->kd * (error - c->last);
    triple = (unsigned long)in[i0] << 16;
    triple |= (unsigned int)in[i0] << 8;
    triple |= in[i0];
    /* 0x9C9C9C splits into the six-bit groups 39, 9, 50 and 28; the first two select n (110) and J
       (74). */
    e0 = alphabet[(triple >> 18) & 63];
    e1 = alphabet[(triple >> 12) & 63];
    r2 = (int)loop.integral;
    t2 = triple;
}
