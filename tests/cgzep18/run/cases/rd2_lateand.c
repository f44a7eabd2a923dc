/* expect r0=0 r1=1 r2=1 */
/* warnings allowed */
/* options --stack=compiled */
/* options --stack=reentrant */
/* Truth values combined with "&" and "|" whose operands the constant pass
   of a function resolves (globals never written, locals set from them):
   the simplifier ran again on lowered statements and folded "(a == b) &
   (c == d)" into "&&", which no rule computes as a value (712; random
   program 6225). */
signed char g3 = (signed char)-27778, g4 = (signed char)-18742;
int g1 = (int)-21794, g5 = (int)-6972;
volatile unsigned char r0, r1, r2;

void run(void)
{
    int l1 = (int)((unsigned int)g3 > (unsigned int)19475 ? (unsigned int)g3 : (unsigned int)19475);
    unsigned char l2 = (unsigned char)((unsigned long)l1 | (unsigned long)344633924L);
    long l3 = (long)((unsigned long)g4 - (unsigned long)l2);
    unsigned char k = 9;
    r0 = (unsigned char)((long)((int)((signed char)l2 * (signed char)g5) & (int)((signed char)13 == (signed char)l1)) &
              (long)((unsigned int)((int)l3 == (int)9) - (unsigned int)((int)6895 >> ((int)g3 & 15))));
    r1 = (unsigned char)(((unsigned char)(l1 == 19475) & (unsigned char)(k == 9)) | (unsigned char)((int)g1 < 0));
    r2 = (unsigned char)((unsigned char)(l1 == 19475) & (unsigned char)(l3 != 0)) + (unsigned char)((unsigned char)(l2 == 0) | (unsigned char)(k == 8));
}

void main(void)
{
    run();
}
