/* expect r0=2 r1=7 r2=4 r3=5 r4=1 r5=0 r6=120 r7=3 r8=6 r9=0x78 r10=0x62 r11=1 r12=4 */
/* options --stack=reentrant */
/* options --stack=compiled */
/* options --stack=hybrid */
/* Strings walked by *s++ in conditions (while (*s++), if (*s++ == c))
   with the pointer a parameter, a call returning a pointer as the
   argument of another (str_len(str_chr(buf, 'f'))), a RAM buffer's
   address plus an offset as an argument, through pointers of one byte
   (a buffer in bank 0), of two (a buffer past it) and to RAM or const
   data (a string literal), and of one byte to const data only (string
   literals alone): read, indexed, compared and walked. */
volatile unsigned r0, r1, r2, r3, r6;
volatile unsigned char r4, r5, r7, r8, r9, r10, r11, r12;
char buf[8] = "abcdefg";
char pad[300];
char tail[6] = "vwxyz";

char *str_chr(char *s, char c) { while (*s && *s != c) s++; return s; }
unsigned str_len(const char *s) { unsigned n = 0; while (*s++) n++; return n; }
unsigned far_len(char *s) { unsigned n = 0; while (*s++ != 0) n++; return n; }
unsigned char starts(const char *s, char c) { if (*s++ == c) return 1; return 0; }
unsigned char count(const char *s, char c)
{
    unsigned char n = 0;
    for (;;) {
        if (*s == 0)
            break;
        if (*s++ == c)
            n++;
    }
    return n;
}

/* Only literals reach these: their pointers point into the const page. */
unsigned char lit_rd(const char *s) { char c = *s; return c; }
unsigned char lit_at1(const char *s) { return s[1]; }
unsigned char lit_is(const char *s, char c) { if (*s == c) return 1; return 0; }
unsigned char lit_len(const char *s) { unsigned char n = 0; while (*s++) n++; return n; }

void main(void)
{
    pad[299] = 120;
    r0 = str_len(str_chr(buf, 'f'));
    r1 = str_len(buf);
    r2 = str_len(buf + 3);
    r3 = far_len(tail);
    r4 = starts(buf + 1, 'b');
    r5 = starts(buf, 'b');
    r6 = pad[299];
    r7 = count("a.b.c.", '.');
    r8 = str_len("abcdef");
    r9 = lit_rd("xyz");
    r10 = lit_at1("abc");
    r11 = lit_is("y", 'y') + lit_is("z", 'y');
    r12 = lit_len("wxyz");
}
