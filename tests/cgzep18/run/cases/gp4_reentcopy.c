/* expect r0=3 r1=7 r2=0x1234 r3=0x89abcdef r4=12 r5=-5 */
/* options --stack=reentrant */
/* options --stack=compiled */
/* options --stack=hybrid */
/* Values read through fsr0 and stored through it again: a member of a
   local structure from an element of a volatile array at a variable
   index (v.b = vi_b[i]), and members of 1, 2 and 4 bytes (a function
   pointer among them) copied between elements of two arrays of
   structures at variable indexes (a[i + 1].run = b[i].run). */
struct val { unsigned char a; unsigned char b; int w; };
struct job {
    unsigned char n;
    void (*run)(void);
    int w;
    unsigned long l;
};
volatile unsigned char vi_b[4] = {1, 3, 5, 7};
struct job a[4], b[4];
volatile unsigned char cnt;
volatile unsigned char r0, r1, r4;
volatile int r2, r5;
volatile unsigned long r3;
volatile unsigned char one = 1, three = 3;
volatile int vw[3] = {10, -5, 20};

void tick(void) { cnt += 3; }
void tock(void) { cnt += 4; }

unsigned char member_of(unsigned char i)
{
    struct val v;
    v.a = 0;
    v.b = vi_b[i];
    return v.b + v.a;
}

int word_of(unsigned char i)
{
    struct val v;
    v.w = vw[i];
    v.a = 1;
    return v.w;
}

void copy(unsigned char i)
{
    a[i + 1].run = b[i].run;
    a[i + 1].n = b[i].n;
    a[i + 1].w = b[i].w;
    a[i + 1].l = b[i].l;
}

void main(void)
{
    r0 = member_of(one);                 /* 3 */
    b[1].run = tock;
    b[1].n = 7;
    b[1].w = 0x1234;
    b[1].l = 0x89abcdeful;
    b[2].run = tick;
    b[2].n = 9;
    copy(one);
    copy(one + 1);
    cnt = 0;
    a[2].run();
    a[3].run();
    r1 = a[2].n;
    r2 = a[2].w;
    r3 = a[2].l;
    r4 = cnt + a[3].n - 4;               /* 7 + 9 - 4 */
    r5 = word_of(one);
}
