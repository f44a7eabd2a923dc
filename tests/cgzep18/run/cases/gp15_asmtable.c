/* A write to PCL jumps into the instructions after it up to the next
   label, so each of them is reached: the goto behind the first goto is
   no dead code, and the first goto, though its label follows the table,
   is no jump to the next line. byTwo steps two bytes an entry and lands
   on the second word of a goto for k = 1, which runs as a nop. */
/* expect r0=5 r1=2 r2=5 r3=9 r4=5 r5=9 */
volatile unsigned char a, k;
volatile int r0, r1, r2, r3, r4, r5;

static void byTwo(void)
{
    asm("movf _k,w,c");
    asm("addwf wreg,w,c");
    asm("addwf pcl,f,c");
    asm("goto l_a");
    asm("goto l_b");
    asm("l_a: movlw 5");
    asm("l_b: movwf _a,c");
}

/* four bytes a goto; the targets lie apart, so that losing the table
   runs into the wrong code */
static void byFour(void)
{
    asm("movf _k,w,c");
    asm("addwf wreg,w,c");
    asm("addwf wreg,w,c");
    asm("addwf pcl,f,c");
    asm("goto m_a");
    asm("goto m_b");
    asm("m_a: movlw 5");
    asm("movwf _a,c");
    asm("bra m_end");
    asm("m_b: movlw 9");
    asm("movwf _a,c");
    asm("m_end: nop");
}

/* a table of branches, reached through movwf pcl: W holds the address
   of the movwf read from PCL, two bytes on for the first entry */
static void branches(void)
{
    asm("movf _k,w,c");
    asm("addwf wreg,w,c");
    asm("addlw 2");
    asm("addwf pcl,w,c");
    asm("movwf pcl,c");
    asm("bra n_a");
    asm("bra n_b");
    asm("n_a: movlw 5");
    asm("movwf _a,c");
    asm("bra n_end");
    asm("n_b: movlw 9");
    asm("movwf _a,c");
    asm("n_end: nop");
}

int main(void)
{
    k = 0;
    byTwo();
    r0 = a;
    k = 1;
    byTwo();
    r1 = a;
    a = 0;
    k = 0;
    byFour();
    r2 = a;
    a = 0;
    k = 1;
    byFour();
    r3 = a;
    a = 0;
    k = 0;
    branches();
    r4 = a;
    a = 0;
    k = 1;
    branches();
    r5 = a;
    return 0;
}
