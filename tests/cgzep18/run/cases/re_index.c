/* expect r0=16 r1=7 r2=7 r3=8 r4=22 r5=22 r6=16 r7=22 r8=4 r9=6 r10=3 r11=10 r12=20 r13=22 r14=9 r15=80 r16=85 r17=2 r18=4 */
/* options --stack=reentrant */
/* Elements of global and constant arrays in a reentrant program, indexed
   by temporaries and globals of 1 and 2 bytes (signed and unsigned) with
   a constant added, element addresses returned or kept on the frame, and
   a byte temporary scaled by 2 and 4. */
typedef unsigned char u8;
typedef signed char s8;
typedef unsigned int u16;
typedef int i16;
typedef unsigned short long u24;
typedef unsigned long u32;
typedef long i32;
volatile u8 r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18;
u8 ga[40];
const u8 ca[300] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
u8 db = 3;
s8 ds = -2;
u16 gw = 5;
i16 gv = 6;

u8 *reta(void) { return &ga[7]; }
const u8 *retc(void) { return &ca[8]; }

void idx(u8 b, s8 c, u16 w, i16 v)
{
    const u8 *p;
    r0 = ga[(u8)(b + db)];
    r1 = ga[(s8)(c + ds)];
    r2 = ca[(u16)(w + gw)];
    r3 = ca[(i16)(v + gv)];
    r4 = ga[gw + 2];
    r5 = ga[(u16)(w + gw) + 1];
    r6 = ga[db + 2];
    r7 = ga[ds + 9];
    p = &ca[db];
    r8 = *p;
    p = &ca[(u8)(b + db)];
    r9 = *p;
    p = &ca[(s8)(c + ds)];
    r10 = *p;
    r11 = (u8)((u8)(b + db) * 2);
    r12 = (u8)((u8)(b + db) * 4);
    r13 = *reta();
    r14 = *retc();
    r17 = ca[w];
    r18 = ca[v + 2];
    ga[(u8)(b + db)] += 0x40;
    ga[(s8)(c + ds)] = 0x55;
    r15 = ga[5];
    r16 = ga[2];
}

void main(void)
{
    /* written here, so that none is taken for a constant */
    db = 3; ds = -2; gw = 5; gv = 6;
    u8 i;
    for (i = 0; i < 40; i++)
        ga[i] = (u8)(i * 3 + 1);
    idx(2, 4, 1, 1);
}
