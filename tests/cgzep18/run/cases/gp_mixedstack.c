/* expect r0=30 r1=4 r2=3 r3=30 r4=15 r5=41 r6=28 r7=0x72 r8=16 r9=0x3072 r10=0x605 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* 2-byte pointers to RAM and const data in every stack model: indexed
   reads through a parameter, a global's element address as an argument
   (widened from a 1-byte RAM address), an element of a RAM or a const
   array at a variable index assigned to an auto, and writes, reads and
   word reads through a char pointer that a function returns as either a
   RAM buffer or a string literal. */
typedef unsigned char u8;
int ram[4] = {1, 2, 3, 4};
const int rom[4] = {10, 20, 30, 40};
char buf[4];
const int *gp;
volatile int r0, r1, r2, r3, r4, r5, r6, r9, r10;
volatile u8 r7, r8;
volatile int zero;
int rdx(const int *p, int i) { return p[i]; }
int rd1(const int *p) { return p[1]; }
void wr(int *p, int v) { *p = v; p[1] = v + 1; }
int pick(int i)
{
    const int *p;
    if (i > 1)
        p = &rom[i];
    else
        p = &ram[i];
    return *p;
}
char *src(int k) { return k ? buf : (char *)"r0"; }
void put(char *d, char v) { *d = v; d[1] = v + 1; d[2] = 0; }
u8 get(char *s, int i) { return s[i]; }
int getw(char *s) { return *(int *)s; }
void main(void)
{
    gp = rom;
    r0 = rdx(gp, 2);
    gp = ram;
    r1 = rdx(gp, 3);
    r2 = rd1(&ram[1]);
    r3 = rd1(&rom[1]);
    wr(&ram[1], 7);
    r4 = ram[1] + ram[2];
    r5 = pick(3) + pick(zero);
    r6 = rdx(&ram[1], 1) + rdx(rom, zero + 1);
    r7 = get(src(zero), 0);
    put(src(1), 5);
    r8 = buf[0] + buf[1] + get(src(1), zero);
    r9 = getw(src(0));
    r10 = getw(src(1));
}
