/* expect l_uc=0xe r_uc=0xd2 e_uc=0x0 l_sc=14 r_sc=80 e_sc=0 l_ui=0x676
   r_ui=0xce1d e_ui=0x0 l_si=1654 r_si=-20637 e_si=0 l_ut=0x96e4e3
   r_ut=0xced2d7 e_ut=0x0 l_st=-6888221 r_st=5264297 e_st=0 l_ul=0x1e724c01
   r_ul=0xced2d75d e_ul=0x0 l_sl=510807041 r_sl=1347660195 e_sl=0 x0=-596524
   x1=-1756164096 x2=0x43b2a1 x3=0xca864200 */
/* x <<= n and x >>= n through a pointer, n known only at run time:
   every size, signed and unsigned, counts across each byte boundary. */
const unsigned char counts[12] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 23, 24, 31};
/* Volatile, so the count of 9 has to be fetched at run time and the shifts at the end cannot be
   folded. */
volatile unsigned char nine = 9;
volatile long x0, x1;
volatile unsigned long x2, x3;
unsigned char v_uc[3];
volatile unsigned char l_uc, r_uc, e_uc;
signed char v_sc[3];
volatile signed char l_sc, r_sc, e_sc;
unsigned int v_ui[3];
volatile unsigned int l_ui, r_ui, e_ui;
int v_si[3];
volatile int l_si, r_si, e_si;
unsigned short long v_ut[3];
volatile unsigned short long l_ut, r_ut, e_ut;
short long v_st[3];
volatile short long l_st, r_st, e_st;
unsigned long v_ul[3];
volatile unsigned long l_ul, r_ul, e_ul;
long v_sl[3];
volatile long l_sl, r_sl, e_sl;

/* The three elements must hold the same value on entry. The first is shifted left and the other
   two right, once by a byte count and once by an int count, so p[1] and p[2] must come out equal. */
void sh_uc(unsigned char *p, unsigned char n, int m)
{
    *p <<= n;
    p[1] >>= n;
    p[2] >>= m;
}

/* Right shifts here must copy the sign: -106 >> 3 gives -14, where the unsigned version turns the
   same bits, 0x96, into 0x12. */
void sh_sc(signed char *p, unsigned char n, int m)
{
    *p <<= n;
    p[1] >>= n;
    p[2] >>= m;
}

void sh_ui(unsigned int *p, unsigned char n, int m)
{
    *p <<= n;
    p[1] >>= n;
    p[2] >>= m;
}

void sh_si(int *p, unsigned char n, int m)
{
    *p <<= n;
    p[1] >>= n;
    p[2] >>= m;
}

void sh_ut(unsigned short long *p, unsigned char n, int m)
{
    *p <<= n;
    p[1] >>= n;
    p[2] >>= m;
}

void sh_st(short long *p, unsigned char n, int m)
{
    *p <<= n;
    p[1] >>= n;
    p[2] >>= m;
}

void sh_ul(unsigned long *p, unsigned char n, int m)
{
    *p <<= n;
    p[1] >>= n;
    p[2] >>= m;
}

void sh_sl(long *p, unsigned char n, int m)
{
    *p <<= n;
    p[1] >>= n;
    p[2] >>= m;
}

/* Makes the count a call result, so the shift must keep the target address across the call. */
unsigned char nine_call(void)
{
    return nine;
}

void main(void)
{
    unsigned char i, n;
    /* The counts ascend, so each loop takes just the prefix below its operand width: 4 entries for
       8 bits. */
    for (i = 0; i < 4; i++) {
        n = counts[i];
        v_uc[0] = v_uc[1] = v_uc[2] = 0x96u;
        sh_uc(v_uc, n, n);
        /* Adding 1 lets a zero result still move the total: 0x96 << 7 leaves 0 in a byte, and l_uc
           goes from 0x0D to 0x0E. */
        l_uc = (l_uc ^ v_uc[0]) + 1;
        r_uc = (r_uc ^ v_uc[1]) + 1;
        if (v_uc[2] != v_uc[1])
            e_uc = 1;
    }
    for (i = 0; i < 4; i++) {
        n = counts[i];
        v_sc[0] = v_sc[1] = v_sc[2] = -106;
        sh_sc(v_sc, n, n);
        l_sc = (l_sc ^ v_sc[0]) + 1;
        r_sc = (r_sc ^ v_sc[1]) + 1;
        if (v_sc[2] != v_sc[1])
            e_sc = 1;
    }
    /* Seven entries, up to 15, stay below 16 bits. */
    for (i = 0; i < 7; i++) {
        n = counts[i];
        v_ui[0] = v_ui[1] = v_ui[2] = 0x9669u;
        sh_ui(v_ui, n, n);
        l_ui = (l_ui ^ v_ui[0]) + 1;
        r_ui = (r_ui ^ v_ui[1]) + 1;
        if (v_ui[2] != v_ui[1])
            e_ui = 1;
    }
    for (i = 0; i < 7; i++) {
        n = counts[i];
        /* The same bits as 0x9669, so l_si must match l_ui: 1654 is 0x676. */
        v_si[0] = v_si[1] = v_si[2] = -27031;
        sh_si(v_si, n, n);
        l_si = (l_si ^ v_si[0]) + 1;
        r_si = (r_si ^ v_si[1]) + 1;
        if (v_si[2] != v_si[1])
            e_si = 1;
    }
    /* Ten entries, up to 23; the next count, 24, would equal the width. */
    for (i = 0; i < 10; i++) {
        n = counts[i];
        v_ut[0] = v_ut[1] = v_ut[2] = 0x96a5c3u;
        sh_ut(v_ut, n, n);
        l_ut = (l_ut ^ v_ut[0]) + 1;
        r_ut = (r_ut ^ v_ut[1]) + 1;
        if (v_ut[2] != v_ut[1])
            e_ut = 1;
    }
    for (i = 0; i < 10; i++) {
        n = counts[i];
        v_st[0] = v_st[1] = v_st[2] = -6904381L;
        sh_st(v_st, n, n);
        l_st = (l_st ^ v_st[0]) + 1;
        r_st = (r_st ^ v_st[1]) + 1;
        if (v_st[2] != v_st[1])
            e_st = 1;
    }
    /* All twelve entries, up to 31. */
    for (i = 0; i < 12; i++) {
        n = counts[i];
        v_ul[0] = v_ul[1] = v_ul[2] = 0x96a5c30fuL;
        sh_ul(v_ul, n, n);
        l_ul = (l_ul ^ v_ul[0]) + 1;
        r_ul = (r_ul ^ v_ul[1]) + 1;
        if (v_ul[2] != v_ul[1])
            e_ul = 1;
    }
    for (i = 0; i < 12; i++) {
        n = counts[i];
        v_sl[0] = v_sl[1] = v_sl[2] = -1767521521L;
        sh_sl(v_sl, n, n);
        l_sl = (l_sl ^ v_sl[0]) + 1;
        r_sl = (r_sl ^ v_sl[1]) + 1;
        if (v_sl[2] != v_sl[1])
            e_sl = 1;
    }
    v_sl[0] = v_sl[1] = -0x12345678L;
    v_ul[0] = v_ul[1] = 0x87654321uL;
    {
        /* Each pointer steps once, after its first use: element 0 goes right and element 1 left.
           For q, 0x87654321 becomes 0x43B2A1 and 0xCA864200. */
        long *p = v_sl;
        unsigned long *q = v_ul;
        *p++ >>= nine_call();
        *p <<= nine_call();
        *q++ >>= nine;
        *q <<= nine;
    }
    x0 = v_sl[0]; x1 = v_sl[1]; x2 = v_ul[0]; x3 = v_ul[1];
}
