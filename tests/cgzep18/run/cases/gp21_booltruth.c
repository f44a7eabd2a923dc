/* expect r0=268383007 r1=755 r2=358263 r3=4014 r4=2 r5=2 r6=93 r7=17829756 r8=51 r9=15 */
/* warnings allowed */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Conversions to _Bool are tests against zero of the whole value: no
   low byte or low bit of it, from every width and kind of source. */
#ifdef HOST
#include <stdio.h>
#include <stdint.h>
/* Converts integers, floats, pointers and bit-fields to _Bool and shifts the resulting bytes into
   acc, so that one result word records a run of conversions in order, the last in bit 0. Each
   group clears acc before its first put and copies it out at the end. The order of calls in main
   matters: initsArgsReturns starts from the vw and vl that assignments leaves behind, and
   neighbours takes the vl left by initsArgsReturns. With HOST defined, fixed-width types replace
   the device's and the results are printed in the form of the expect line. */
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u24;
typedef uint32_t u32;
typedef int32_t s32;
#else
typedef unsigned int u16;
typedef int s16;
typedef unsigned short long u24;
typedef unsigned long u32;
typedef long s32;
#endif
volatile u32 r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;

volatile unsigned char vc;
volatile signed char vsc;
volatile u16 vw;
volatile s16 vi;
volatile u24 vm;
volatile u32 vl;
volatile s32 vsl;
volatile float vf;
unsigned char cells[2];
const unsigned char table[2] = {3, 4};
struct bits { unsigned lo : 3; unsigned one : 1; signed neg : 1; unsigned hi : 4; } bf;
struct holder { unsigned char pad; _Bool flag; _Bool arr[3]; } h;
struct boolbits { _Bool f : 1; unsigned g : 3; } bb;
_Bool gb[4];
_Bool st;
u32 acc;

/* Reads the stored byte, not the value, so a _Bool that held 2 would set the bit of the previous
   put instead of its own. */
void put(_Bool b)
{
    acc = (acc << 1) | *(unsigned char *)&b;
}

_Bool ofInt(u16 x) { return x; }
_Bool ofLong(s32 x) { return x; }
_Bool ofFloat(float x) { return x; }
_Bool ofPtr(unsigned char *p) { return p; }
/* The promoted int keeps what the shift moves out of the low byte: 1 << 8 is 0x100, true although
   its low byte is 0. */
_Bool ofShift(unsigned char *p) { return *p << 8; }
_Bool ofByte(unsigned char x) { return x; }
_Bool ofChar(signed char x) { return x; }
unsigned char seen(_Bool b) { return *(unsigned char *)&b; }

void assignments(void)
{
    _Bool t;
    static const u32 lv[] = {0, 1, 0x100, 0x8000, 0x10000, 0x800000, 0x80000000, 0xffffffff};
    unsigned char i;
    acc = 0;
    /* Eight values at four widths make 32 puts, which fill acc exactly. For 0x10000 the four bits
       are 0011: cut to 16 bits it is 0, while the 24-bit and 32-bit copies keep it. */
    for (i = 0; i < 8; i++) {
        vw = (u16)lv[i];
        t = vw;
        put(t);
        vi = (s16)lv[i];
        t = vi;
        put(t);
        /* The mask gives the host's 32-bit u24 the range of a 24-bit one, so 0x80000000 becomes 0
           here in both builds. */
        vm = lv[i] & 0xffffff;
        t = vm;
        put(t);
        vl = lv[i];
        t = vl;
        put(t);
    }
    r0 = acc;
    acc = 0;
    vc = 0x80; t = vc; put(t);
    vc = 0; t = vc; put(t);
    vsc = -1; t = vsc; put(t);
    vsl = -1; t = vsl; put(t);
    vsl = 0x40000000; t = vsl; put(t);
    vf = 0.5f; t = vf; put(t);
    /* Negative zero compares equal to zero, so it must give 0 even though its sign bit is set. */
    vf = -0.0f; t = vf; put(t);
    vf = 0.0f; t = vf; put(t);
    vf = -2.0f; t = vf; put(t);
    vf = 65536.0f; t = vf; put(t);
    r1 = acc;
}

void pointersAndFields(void)
{
    unsigned char *p = 0;
    const unsigned char *q = 0;
    _Bool t;
    acc = 0;
    t = p; put(t);
    p = &cells[1];
    t = p; put(t);
    t = q; put(t);
    q = &table[0];
    t = q; put(t);
    put(ofPtr(0));
    put(ofPtr(cells));
    bf.lo = 2; t = bf.lo; put(t);
    bf.lo = 4; t = bf.lo; put(t);
    bf.lo = 0; t = bf.lo; put(t);
    bf.one = 1; t = bf.one; put(t);
    /* A signed one-bit field holds only 0 and -1; the -1 must still arrive in acc as 1. */
    bf.neg = -1; t = bf.neg; put(t);
    bf.hi = 8; t = bf.hi; put(t);
    bf.hi = 0; t = bf.hi; put(t);
    cells[0] = 1; put(ofShift(cells));
    cells[0] = 0x80; put(ofShift(cells));
    put(ofByte(2));
    put(ofByte(0));
    put(ofChar(-2));
    cells[1] = 4;
    put(cells[1]);
    t = cells[1];
    put(t);
    r2 = acc;
}

void initsArgsReturns(void)
{
    /* vw is still 0xffff and vl 0xffffffff from assignments, so a and b both start as 1. */
    _Bool a = vw;
    static _Bool s = 0x100;
    _Bool b = vl;
    acc = 0;
    put(a);
    put(s);
    put(b);
    vw = 0x200;
    put(vw);
    vl = 0x1000000;
    put(vl);
    vf = -0.0f;
    put(vf);
    put(ofInt(0x100));
    put(ofInt(0));
    put(ofLong(0x10000));
    put(ofLong((s32)0x80000000UL));
    put(ofFloat(0.5f));
    put(ofFloat(-0.0f));
    r3 = acc;
}

void expressions(void)
{
    u16 x, y;
    unsigned char n;
    _Bool t;
    acc = 0;
    vw = 0x100;
    x = vw;
    vw = 0x200;
    y = vw;
    r4 = (_Bool)x + (_Bool)y;
    n = (_Bool)x + (_Bool)(y & 0xff) + (_Bool)(x >> 8);
    r5 = n;
    t = 1;
    t += x;
    /* The sum is formed in full and then tested: 1 + 0x100 is 0x101, stored as 1. */
    put(t);
    t = 1;
    t -= 1;
    put(t);
    t = 1;
    vw = 2;
    t *= vw;
    put(t);
    t = 0;
    t += vw;
    put(t);
    t = 1;
    t <<= 1;
    put(t);
    t = 1;
    vi = -1;
    /* Here 1 + -1 is 0, so adding a nonzero value to a true t makes it false. */
    t += vi;
    put(t);
    st = 1;
    st += 1;
    put(st);
    r6 = acc;
}

void neighbours(void)
{
    u16 x;
    _Bool t;
    acc = 0;
    vw = 0x100;
    x = vw;
    t = !!x;
    put(t);
    t = x && 1;
    put(t);
    t = x || 0;
    put(t);
    t = x;
    put(t == 1);
    /* t is 1 and is widened for the comparison while x stays 0x100, so this puts 0. */
    put(t == x);
    put(t != 0x100);
    gb[2] = x;
    put(gb[2]);
    h.flag = x;
    put(h.flag);
    h.arr[1] = vl;
    put(h.arr[1]);
    put(seen(x));
    vw = 0;
    x = vw;
    gb[1] = x;
    put(gb[1]);
    put(!!x);
    /* The twelve puts use bits 0 to 11; bits 20 and 24 hold two more stored bytes, clear of them. */
    r7 = acc | ((u32)seen(0x100) << 24) | ((u32)h.flag << 20);
}

void bitwise(void)
{
    _Bool t;
    unsigned char k = 0;
    acc = 0;
    vw = 2;
    t = 1;
    /* Bitwise operators work on the integers before the test: 1 & 2 is 0, whereas the ^ below
       gives 3 and so 1. */
    t &= vw;
    put(t);
    t = 1;
    t ^= vw;
    put(t);
    t = 0;
    t |= vw;
    put(t);
    t = 1;
    vi = 1;
    t >>= vi;
    put(t);
    gb[0] = 1;
    gb[1] = 0;
    vi = -1;
    /* The index must step once per statement, although the element is both read and written; k ==
       2 below checks that. */
    gb[k++] += vi;
    gb[k++] += vw;
    put(gb[0]);
    put(gb[1]);
    put(k == 2);
    r8 = acc;
}

void boolFields(void)
{
    acc = 0;
    vw = 0x100;
    bb.f = vw;
    put(bb.f);
    bb.f = 2;
    put(bb.f);
    bb.f = 0;
    bb.f += 2;
    put(bb.f);
    h.arr[2] = 0;
    h.arr[2] |= vw;
    put(h.arr[2]);
    r9 = acc;
}

int main(void)
{
    assignments();
    pointersAndFields();
    initsArgsReturns();
    expressions();
    neighbours();
    bitwise();
    boolFields();
#ifdef HOST
    printf("/* expect r0=%u r1=%u r2=%u r3=%u r4=%u r5=%u r6=%u r7=%u r8=%u r9=%u */\n", r0, r1, r2, r3, r4, r5, r6, r7, r8, r9);
#endif
    return 0;
}
