/* expect r0=8 r1=-3 r2=65533 r3=3 r4=-2 r5=5 r6=-5 r7=7 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* The distance of two 1-byte pointers returned as the function's value:
   the walk of a string's length, a distance that is negative (as int,
   and as unsigned int, where it wraps at 16 bits, not 8), of pointers
   into a table in program memory, returned widened to long, and of a
   pointer that may point to RAM or to program memory. */
char buffer[12] = "firmware";
static const char table[] = "0123456789";
volatile int r0, r1, r4, r6;
volatile unsigned int r2;
volatile long r3, r5, r7;

unsigned int str_len(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (unsigned int)(p - s);
}

int back(char *a, char *b) { return a - b; }

unsigned int uback(char *a, char *b) { return (unsigned int)(a - b); }

long far_apart(const char *a) { return a - table; }

int cdist(const char *a, const char *b) { return (int)(a - b); }

long mixed(const char *a, const char *b) { return a - b; }

void main(void)
{
    r0 = (int)str_len(buffer);
    r1 = back(&buffer[2], &buffer[5]);
    r2 = uback(&buffer[1], &buffer[4]);
    r3 = far_apart(&table[3]);
    r4 = cdist(&table[4], &table[6]);
    r5 = mixed(&table[7], &table[2]);
    r6 = mixed(&buffer[0], &buffer[5]);
    r7 = mixed(&buffer[9], &buffer[2]);
}
