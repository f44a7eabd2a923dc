/* expect r0=405 r1=400 r2=-1 r3=3 r4=7 r5=70000 r6=4 r7=5 r8=5 r9=12 r10=9 r11=33 r12=6 r13=8 r14=44 r15=2 r16=11 r17=-3 r18=1 r19=21 r20=3 r21=-21 r22=21 r23=7 r24=7 r25=1003 r26=44 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Assignments inside call arguments (f(i = 400)): the variable holds the
   value afterwards and the callee gets it, for autos, globals, elements,
   members, bit-fields and volatiles, compound ones too, in calls standing
   alone, stored, added in, multiplied (a routine's call around the call),
   nested, tested, returned and switched on, and in calls reached under a
   condition only. */
struct S { int m; unsigned f : 3; unsigned g : 5; signed int h : 4; };
volatile int r0, r1, r2, r3, r4, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26;
volatile long r5;
int c, g, arr[4];
struct S s;
volatile int vol;
volatile unsigned char zero;
volatile int twelve = 12, nine = 9;
int (*fp)(int);

int id(int x)
{
    return x;
}

signed char idc(signed char x)
{
    return x;
}

long idl(long x)
{
    return x;
}

int two(int a, int b)
{
    return a - b;
}

int viaReturn(int k)
{
    int t;
    return id(t = k + 1);
}

int viaSwitch(int k)
{
    int t;
    switch (id(t = k * 2)) {
    case 6:
        return t;
    default:
        return -t;
    }
}

void main(void)
{
    int i = 0, j, n;
    signed char b;
    long l;
    int *p = &arr[1];
    fp = id;
    c = 5;
    c += id(i = 400);
    r0 = c;
    r1 = i;
    r2 = two(i = 3, 4);
    r3 = i;
    r4 = idc(b = 7);
    r5 = idl(l = 70000);
    id(j = 4);
    r6 = j;
    r7 = id(i = j = 5);
    r8 = i;
    r9 = id(c = 3) + 9;
    r10 = id(g = 9);
    r11 = id(arr[2] = 33);
    r12 = id(*p = 6) + arr[1] - 6;
    r13 = id(s.m = 8);
    r14 = id(s.f = twelve) * 10 + id(s.g = 4);
    r15 = s.f - s.g + 2;
    r21 = id(s.h = nine) * 2 + s.h;
    r16 = id(vol = 11);
    if (id(n = 3) == 3)
        r17 = -n;
    r18 = zero || id(n = 9) == 9;
    j = zero && id(n = 100);
    r19 = n + j + 12;
    r20 = viaReturn(2) + viaSwitch(3) - 6;
    r20 += fp(n = 3) - 3;
    n = 2;
    r22 = id(n += 5) * 3;
    r23 = n;
    j = zero && id(n = 3) * 10;
    r24 = j * 1000 + n;
    j = !zero && id(n = 3) * 10;
    r25 = j * 1000 + n;
    r26 = zero ? 0 : id(n = 4) * 10;
    r26 += n;
}
