/* expect tup=0xfbd844 tsp=241772 tum=0xfc6ffa tsm=227240 tua=0xa4f360
   tsa=151135 tuo=0x580cfe tso=-197405 tux=0xffe388 tsx=35454 */
/* 3-byte operations on temporaries: narrowed and widened operands, call results */
volatile unsigned char a_uc = 0xf3u;
/* Chosen with a_uc to carry out of the byte: 0xF3 + 0x0D is 0x100, so the cast to unsigned char
   leaves 0. Whatever uses that sum below works with a zero operand. */
volatile unsigned char b_uc = 0xdu;
volatile signed char a_sc = -7;
volatile signed char b_sc = 0x7f;
volatile unsigned int a_ui = 0xff80u;
/* a_ui + b_ui is 0x1007F, which a 16-bit unsigned int cuts to 0x007F before it is widened. The
   lost carry must not turn up in the third byte. */
volatile unsigned int b_ui = 0xffu;
volatile int a_si = -300;
volatile int b_si = 0x7fff;
volatile unsigned short long a_ut = 0xffff01u;
/* a_st ^ b_ut is 0xFFEE6F, which is -4497 once cast to short long. */
volatile unsigned short long b_ut = 0x100ffu;
volatile short long a_st = -70000L;
/* The largest short long. Its XOR with a_ut gives 0x8000FE, a value with the top bit set that must
   stay unsigned. */
volatile short long b_st = 0x7fffff;
volatile unsigned long a_ul = 0xfffeffffuL;
/* a_ul ^ b_ul is 0x7FFEFFFE, and the cast to 3 bytes keeps 0xFEFFFE. */
volatile unsigned long b_ul = 0x80000001uL;
volatile long a_sl = -100000L;
/* a_sl ^ b_sl is 0xFF018660, negative as a long. Cut to 3 bytes it is 0x018660, or 99936, so the
   sign has to come from bit 23 and not from the dropped byte. */
volatile long b_sl = 0xffff00L;
/* One running total for each operator and signedness, starting at zero as a static object. The
   totals are volatile, so every step is a real 3-byte load and store. */
volatile unsigned short long tup;
volatile short long tsp;
volatile unsigned short long tum;
volatile short long tsm;
volatile unsigned short long tua;
volatile short long tsa;
volatile unsigned short long tuo;
volatile short long tso;
volatile unsigned short long tux;
volatile short long tsx;

/* Supplies a 3-byte operand as a call result, 0x0100FF. It is used as the right operand and then
   as the left one, so the other operand or the result itself has to be held in a temporary. */
unsigned short long f_ut(void)
{
    return b_ut;
}

/* The signed counterpart, returning 0x7FFFFF. */
short long f_st(void)
{
    return b_st;
}

/* Ten blocks run the same chain of operand pairs, one block for each operator and signedness. The
   right operand of a step mostly returns as the left operand of the next, so every kind of value
   is tried on both sides. XOR with the term and adding 0x1357 can both be undone, so one wrong
   term always shows in the final total, though not which step it came from. */
void main(void)
{
    /* +, unsigned short long */
    tup = (tup ^ (a_ut + 0x5a5a5au)) + 0x1357;
    /* The total is 0x5A6CB2 here. The term is 0x5A5A5A + 0x8000FE = 0xDA5B58, the XOR gives
       0x8037EA, and adding 0x1357 leaves 0x804B41. */
    tup = (tup ^ (0x5a5a5au + (unsigned short long)((a_ut ^ b_st)))) + 0x1357;
    tup = (tup ^ ((unsigned short long)((a_ut ^ b_st)) + f_ut())) + 0x1357;
    /* Wraps at 24 bits: 0x0100FF + 0xFEFFFF is 0x10000FE, and 0x0000FE remains. */
    tup = (tup ^ (f_ut() + (unsigned short long)a_ul)) + 0x1357;
    tup = (tup ^ ((unsigned short long)a_ul + (unsigned short long)((a_ul ^ b_ul)))) + 0x1357;
    /* The carry runs through the middle byte: 0xFEFFFE + 0xF3 is 0xFF00F1. */
    tup = (tup ^ ((unsigned short long)((a_ul ^ b_ul)) + (unsigned short long)a_uc)) + 0x1357;
    tup = (tup ^ ((unsigned short long)a_uc + (unsigned short long)b_sc)) + 0x1357;
    tup = (tup ^ ((unsigned short long)b_sc + (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tup = (tup ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) + (unsigned short long)a_uc)) + 0x1357;
    /* Repeats an earlier pair. The total has moved on since, so the same term acts on different
       bits. */
    tup = (tup ^ ((unsigned short long)a_uc + (unsigned short long)b_sc)) + 0x1357;
    tup = (tup ^ ((unsigned short long)b_sc + (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tup = (tup ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) + (unsigned short long)a_ui)) + 0x1357;
    /* The operands are widened before the addition, so the sum keeps its third byte: 0xFF80 +
       0x7FFF is 0x17F7F. Added as 16-bit values it would be 0x7F7F. */
    tup = (tup ^ ((unsigned short long)a_ui + (unsigned short long)b_si)) + 0x1357;
    tup = (tup ^ ((unsigned short long)b_si + (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    tup = (tup ^ ((unsigned short long)((a_ui + b_ui)) + (unsigned short long)a_ui)) + 0x1357;
    tup = (tup ^ ((unsigned short long)a_ui + (unsigned short long)b_si)) + 0x1357;
    tup = (tup ^ ((unsigned short long)b_si + (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    tup = (tup ^ ((unsigned short long)((a_ui + b_ui)) + a_ut)) + 0x1357;
    /* +, short long */
    tsp = (tsp ^ (a_st + 0x5a5a5a)) + 0x1357;
    tsp = (tsp ^ (0x5a5a5a + (short long)((a_st ^ b_ut)))) + 0x1357;
    /* A negative and a positive operand: -4497 + 8388607 is 8384110, inside the short long range. */
    tsp = (tsp ^ ((short long)((a_st ^ b_ut)) + f_st())) + 0x1357;
    tsp = (tsp ^ (f_st() + (short long)a_sl)) + 0x1357;
    /* Shows the narrowing of a_sl ^ b_sl: -100000 + 99936 is -64. */
    tsp = (tsp ^ ((short long)a_sl + (short long)((a_sl ^ b_sl)))) + 0x1357;
    tsp = (tsp ^ ((short long)((a_sl ^ b_sl)) + (short long)a_uc)) + 0x1357;
    tsp = (tsp ^ ((short long)a_uc + (short long)b_sc)) + 0x1357;
    tsp = (tsp ^ ((short long)b_sc + (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tsp = (tsp ^ ((short long)((unsigned char)((a_uc + b_uc))) + (short long)a_uc)) + 0x1357;
    tsp = (tsp ^ ((short long)a_uc + (short long)b_sc)) + 0x1357;
    tsp = (tsp ^ ((short long)b_sc + (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tsp = (tsp ^ ((short long)((unsigned char)((a_uc + b_uc))) + (short long)a_ui)) + 0x1357;
    tsp = (tsp ^ ((short long)a_ui + (short long)b_si)) + 0x1357;
    tsp = (tsp ^ ((short long)b_si + (short long)((a_ui + b_ui)))) + 0x1357;
    tsp = (tsp ^ ((short long)((a_ui + b_ui)) + (short long)a_ui)) + 0x1357;
    tsp = (tsp ^ ((short long)a_ui + (short long)b_si)) + 0x1357;
    tsp = (tsp ^ ((short long)b_si + (short long)((a_ui + b_ui)))) + 0x1357;
    tsp = (tsp ^ ((short long)((a_ui + b_ui)) + a_st)) + 0x1357;
    /* -, unsigned short long */
    tum = (tum ^ (a_ut - 0x5a5a5au)) + 0x1357;
    /* Borrows out of the top byte: 0x5A5A5A - 0x8000FE wraps to 0xDA595C. */
    tum = (tum ^ (0x5a5a5au - (unsigned short long)((a_ut ^ b_st)))) + 0x1357;
    /* The borrow passes through all the lower bytes: 0x8000FE - 0x0100FF is 0x7EFFFF. Operand
       order matters in this block and the next, so swapped temporaries show up here but not under
       the other operators. */
    tum = (tum ^ ((unsigned short long)((a_ut ^ b_st)) - f_ut())) + 0x1357;
    tum = (tum ^ (f_ut() - (unsigned short long)a_ul)) + 0x1357;
    tum = (tum ^ ((unsigned short long)a_ul - (unsigned short long)((a_ul ^ b_ul)))) + 0x1357;
    tum = (tum ^ ((unsigned short long)((a_ul ^ b_ul)) - (unsigned short long)a_uc)) + 0x1357;
    tum = (tum ^ ((unsigned short long)a_uc - (unsigned short long)b_sc)) + 0x1357;
    tum = (tum ^ ((unsigned short long)b_sc - (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    /* Zero minus 0xF3 must borrow into both upper bytes, giving 0xFFFF0D. */
    tum = (tum ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) - (unsigned short long)a_uc)) + 0x1357;
    tum = (tum ^ ((unsigned short long)a_uc - (unsigned short long)b_sc)) + 0x1357;
    tum = (tum ^ ((unsigned short long)b_sc - (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tum = (tum ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) - (unsigned short long)a_ui)) + 0x1357;
    tum = (tum ^ ((unsigned short long)a_ui - (unsigned short long)b_si)) + 0x1357;
    tum = (tum ^ ((unsigned short long)b_si - (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    /* 0x7F - 0xFF80 gives 0xFF00FF: the borrow has to reach the third byte although both operands
       began as 2-byte values. */
    tum = (tum ^ ((unsigned short long)((a_ui + b_ui)) - (unsigned short long)a_ui)) + 0x1357;
    tum = (tum ^ ((unsigned short long)a_ui - (unsigned short long)b_si)) + 0x1357;
    tum = (tum ^ ((unsigned short long)b_si - (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    tum = (tum ^ ((unsigned short long)((a_ui + b_ui)) - a_ut)) + 0x1357;
    /* -, short long */
    tsm = (tsm ^ (a_st - 0x5a5a5a)) + 0x1357;
    tsm = (tsm ^ (0x5a5a5a - (short long)((a_st ^ b_ut)))) + 0x1357;
    tsm = (tsm ^ ((short long)((a_st ^ b_ut)) - f_st())) + 0x1357;
    tsm = (tsm ^ (f_st() - (short long)a_sl)) + 0x1357;
    tsm = (tsm ^ ((short long)a_sl - (short long)((a_sl ^ b_sl)))) + 0x1357;
    tsm = (tsm ^ ((short long)((a_sl ^ b_sl)) - (short long)a_uc)) + 0x1357;
    tsm = (tsm ^ ((short long)a_uc - (short long)b_sc)) + 0x1357;
    tsm = (tsm ^ ((short long)b_sc - (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    /* The same bits as in the unsigned block, 0xFFFF0D, now stand for -243. */
    tsm = (tsm ^ ((short long)((unsigned char)((a_uc + b_uc))) - (short long)a_uc)) + 0x1357;
    tsm = (tsm ^ ((short long)a_uc - (short long)b_sc)) + 0x1357;
    tsm = (tsm ^ ((short long)b_sc - (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tsm = (tsm ^ ((short long)((unsigned char)((a_uc + b_uc))) - (short long)a_ui)) + 0x1357;
    tsm = (tsm ^ ((short long)a_ui - (short long)b_si)) + 0x1357;
    tsm = (tsm ^ ((short long)b_si - (short long)((a_ui + b_ui)))) + 0x1357;
    tsm = (tsm ^ ((short long)((a_ui + b_ui)) - (short long)a_ui)) + 0x1357;
    tsm = (tsm ^ ((short long)a_ui - (short long)b_si)) + 0x1357;
    tsm = (tsm ^ ((short long)b_si - (short long)((a_ui + b_ui)))) + 0x1357;
    /* Subtracting a negative: 127 - (-70000) is 70127. */
    tsm = (tsm ^ ((short long)((a_ui + b_ui)) - a_st)) + 0x1357;
    /* &, unsigned short long */
    tua = (tua ^ (a_ut & 0x5a5a5au)) + 0x1357;
    tua = (tua ^ (0x5a5a5au & (unsigned short long)((a_ut ^ b_st)))) + 0x1357;
    tua = (tua ^ ((unsigned short long)((a_ut ^ b_st)) & f_ut())) + 0x1357;
    /* The top bytes 0x01 and 0xFE share no bit, so just 0x0000FF is left. */
    tua = (tua ^ (f_ut() & (unsigned short long)a_ul)) + 0x1357;
    tua = (tua ^ ((unsigned short long)a_ul & (unsigned short long)((a_ul ^ b_ul)))) + 0x1357;
    /* The widened byte has zero upper bytes, which must clear those of the other operand: 0xFEFFFE
       & 0xF3 is 0xF2. */
    tua = (tua ^ ((unsigned short long)((a_ul ^ b_ul)) & (unsigned short long)a_uc)) + 0x1357;
    tua = (tua ^ ((unsigned short long)a_uc & (unsigned short long)b_sc)) + 0x1357;
    tua = (tua ^ ((unsigned short long)b_sc & (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tua = (tua ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) & (unsigned short long)a_uc)) + 0x1357;
    tua = (tua ^ ((unsigned short long)a_uc & (unsigned short long)b_sc)) + 0x1357;
    tua = (tua ^ ((unsigned short long)b_sc & (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tua = (tua ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) & (unsigned short long)a_ui)) + 0x1357;
    tua = (tua ^ ((unsigned short long)a_ui & (unsigned short long)b_si)) + 0x1357;
    tua = (tua ^ ((unsigned short long)b_si & (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    /* 0x7F and 0xFF80 have no bit in common, so the term is 0 and the total changes by the
       constant alone. */
    tua = (tua ^ ((unsigned short long)((a_ui + b_ui)) & (unsigned short long)a_ui)) + 0x1357;
    tua = (tua ^ ((unsigned short long)a_ui & (unsigned short long)b_si)) + 0x1357;
    tua = (tua ^ ((unsigned short long)b_si & (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    tua = (tua ^ ((unsigned short long)((a_ui + b_ui)) & a_ut)) + 0x1357;
    /* &, short long */
    tsa = (tsa ^ (a_st & 0x5a5a5a)) + 0x1357;
    tsa = (tsa ^ (0x5a5a5a & (short long)((a_st ^ b_ut)))) + 0x1357;
    /* 0x7FFFFF clears the sign bit and nothing else, so a negative operand becomes the positive
       0x7FEE6F. */
    tsa = (tsa ^ ((short long)((a_st ^ b_ut)) & f_st())) + 0x1357;
    tsa = (tsa ^ (f_st() & (short long)a_sl)) + 0x1357;
    /* 0xFE7960 & 0x018660 leaves 0x60. */
    tsa = (tsa ^ ((short long)a_sl & (short long)((a_sl ^ b_sl)))) + 0x1357;
    tsa = (tsa ^ ((short long)((a_sl ^ b_sl)) & (short long)a_uc)) + 0x1357;
    tsa = (tsa ^ ((short long)a_uc & (short long)b_sc)) + 0x1357;
    tsa = (tsa ^ ((short long)b_sc & (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tsa = (tsa ^ ((short long)((unsigned char)((a_uc + b_uc))) & (short long)a_uc)) + 0x1357;
    tsa = (tsa ^ ((short long)a_uc & (short long)b_sc)) + 0x1357;
    tsa = (tsa ^ ((short long)b_sc & (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tsa = (tsa ^ ((short long)((unsigned char)((a_uc + b_uc))) & (short long)a_ui)) + 0x1357;
    tsa = (tsa ^ ((short long)a_ui & (short long)b_si)) + 0x1357;
    tsa = (tsa ^ ((short long)b_si & (short long)((a_ui + b_ui)))) + 0x1357;
    tsa = (tsa ^ ((short long)((a_ui + b_ui)) & (short long)a_ui)) + 0x1357;
    tsa = (tsa ^ ((short long)a_ui & (short long)b_si)) + 0x1357;
    tsa = (tsa ^ ((short long)b_si & (short long)((a_ui + b_ui)))) + 0x1357;
    tsa = (tsa ^ ((short long)((a_ui + b_ui)) & a_st)) + 0x1357;
    /* |, unsigned short long */
    tuo = (tuo ^ (a_ut | 0x5a5a5au)) + 0x1357;
    tuo = (tuo ^ (0x5a5a5au | (unsigned short long)((a_ut ^ b_st)))) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)((a_ut ^ b_st)) | f_ut())) + 0x1357;
    /* The two operands fill each other's gaps: 0x0100FF | 0xFEFFFF is 0xFFFFFF. */
    tuo = (tuo ^ (f_ut() | (unsigned short long)a_ul)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)a_ul | (unsigned short long)((a_ul ^ b_ul)))) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)((a_ul ^ b_ul)) | (unsigned short long)a_uc)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)a_uc | (unsigned short long)b_sc)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)b_sc | (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) | (unsigned short long)a_uc)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)a_uc | (unsigned short long)b_sc)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)b_sc | (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    /* The left operand is the byte sum that wrapped to 0, so the term must be a_ui unchanged,
       0x00FF80. */
    tuo = (tuo ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) | (unsigned short long)a_ui)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)a_ui | (unsigned short long)b_si)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)b_si | (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)((a_ui + b_ui)) | (unsigned short long)a_ui)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)a_ui | (unsigned short long)b_si)) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)b_si | (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    tuo = (tuo ^ ((unsigned short long)((a_ui + b_ui)) | a_ut)) + 0x1357;
    /* |, short long */
    tso = (tso ^ (a_st | 0x5a5a5a)) + 0x1357;
    tso = (tso ^ (0x5a5a5a | (short long)((a_st ^ b_ut)))) + 0x1357;
    /* 0xFFEE6F | 0x7FFFFF sets every bit, which is -1 as a short long. */
    tso = (tso ^ ((short long)((a_st ^ b_ut)) | f_st())) + 0x1357;
    tso = (tso ^ (f_st() | (short long)a_sl)) + 0x1357;
    /* 0xFE7960 | 0x018660 is 0xFFFF60, or -160. */
    tso = (tso ^ ((short long)a_sl | (short long)((a_sl ^ b_sl)))) + 0x1357;
    tso = (tso ^ ((short long)((a_sl ^ b_sl)) | (short long)a_uc)) + 0x1357;
    tso = (tso ^ ((short long)a_uc | (short long)b_sc)) + 0x1357;
    tso = (tso ^ ((short long)b_sc | (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tso = (tso ^ ((short long)((unsigned char)((a_uc + b_uc))) | (short long)a_uc)) + 0x1357;
    tso = (tso ^ ((short long)a_uc | (short long)b_sc)) + 0x1357;
    tso = (tso ^ ((short long)b_sc | (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tso = (tso ^ ((short long)((unsigned char)((a_uc + b_uc))) | (short long)a_ui)) + 0x1357;
    tso = (tso ^ ((short long)a_ui | (short long)b_si)) + 0x1357;
    tso = (tso ^ ((short long)b_si | (short long)((a_ui + b_ui)))) + 0x1357;
    tso = (tso ^ ((short long)((a_ui + b_ui)) | (short long)a_ui)) + 0x1357;
    tso = (tso ^ ((short long)a_ui | (short long)b_si)) + 0x1357;
    tso = (tso ^ ((short long)b_si | (short long)((a_ui + b_ui)))) + 0x1357;
    tso = (tso ^ ((short long)((a_ui + b_ui)) | a_st)) + 0x1357;
    /* ^, unsigned short long */
    tux = (tux ^ (a_ut ^ 0x5a5a5au)) + 0x1357;
    tux = (tux ^ (0x5a5a5au ^ (unsigned short long)((a_ut ^ b_st)))) + 0x1357;
    tux = (tux ^ ((unsigned short long)((a_ut ^ b_st)) ^ f_ut())) + 0x1357;
    tux = (tux ^ (f_ut() ^ (unsigned short long)a_ul)) + 0x1357;
    /* a_ul cancels itself out and leaves the low 3 bytes of b_ul, 0x000001. */
    tux = (tux ^ ((unsigned short long)a_ul ^ (unsigned short long)((a_ul ^ b_ul)))) + 0x1357;
    tux = (tux ^ ((unsigned short long)((a_ul ^ b_ul)) ^ (unsigned short long)a_uc)) + 0x1357;
    tux = (tux ^ ((unsigned short long)a_uc ^ (unsigned short long)b_sc)) + 0x1357;
    tux = (tux ^ ((unsigned short long)b_sc ^ (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tux = (tux ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) ^ (unsigned short long)a_uc)) + 0x1357;
    /* The same term as three steps earlier. With nothing but XOR between them the two would
       cancel; the added 0x1357 prevents that. */
    tux = (tux ^ ((unsigned short long)a_uc ^ (unsigned short long)b_sc)) + 0x1357;
    tux = (tux ^ ((unsigned short long)b_sc ^ (unsigned short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tux = (tux ^ ((unsigned short long)((unsigned char)((a_uc + b_uc))) ^ (unsigned short long)a_ui)) + 0x1357;
    tux = (tux ^ ((unsigned short long)a_ui ^ (unsigned short long)b_si)) + 0x1357;
    tux = (tux ^ ((unsigned short long)b_si ^ (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    tux = (tux ^ ((unsigned short long)((a_ui + b_ui)) ^ (unsigned short long)a_ui)) + 0x1357;
    tux = (tux ^ ((unsigned short long)a_ui ^ (unsigned short long)b_si)) + 0x1357;
    tux = (tux ^ ((unsigned short long)b_si ^ (unsigned short long)((a_ui + b_ui)))) + 0x1357;
    /* Works on all three bytes at once: 0x00007F ^ 0xFFFF01 is 0xFFFF7E. */
    tux = (tux ^ ((unsigned short long)((a_ui + b_ui)) ^ a_ut)) + 0x1357;
    /* ^, short long */
    tsx = (tsx ^ (a_st ^ 0x5a5a5a)) + 0x1357;
    tsx = (tsx ^ (0x5a5a5a ^ (short long)((a_st ^ b_ut)))) + 0x1357;
    tsx = (tsx ^ ((short long)((a_st ^ b_ut)) ^ f_st())) + 0x1357;
    tsx = (tsx ^ (f_st() ^ (short long)a_sl)) + 0x1357;
    /* a_sl cancels itself out here, leaving 0xFFFF00 from b_sl. That is positive as a long but
       -256 as a short long. */
    tsx = (tsx ^ ((short long)a_sl ^ (short long)((a_sl ^ b_sl)))) + 0x1357;
    tsx = (tsx ^ ((short long)((a_sl ^ b_sl)) ^ (short long)a_uc)) + 0x1357;
    tsx = (tsx ^ ((short long)a_uc ^ (short long)b_sc)) + 0x1357;
    tsx = (tsx ^ ((short long)b_sc ^ (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tsx = (tsx ^ ((short long)((unsigned char)((a_uc + b_uc))) ^ (short long)a_uc)) + 0x1357;
    tsx = (tsx ^ ((short long)a_uc ^ (short long)b_sc)) + 0x1357;
    tsx = (tsx ^ ((short long)b_sc ^ (short long)((unsigned char)((a_uc + b_uc))))) + 0x1357;
    tsx = (tsx ^ ((short long)((unsigned char)((a_uc + b_uc))) ^ (short long)a_ui)) + 0x1357;
    tsx = (tsx ^ ((short long)a_ui ^ (short long)b_si)) + 0x1357;
    tsx = (tsx ^ ((short long)b_si ^ (short long)((a_ui + b_ui)))) + 0x1357;
    tsx = (tsx ^ ((short long)((a_ui + b_ui)) ^ (short long)a_ui)) + 0x1357;
    tsx = (tsx ^ ((short long)a_ui ^ (short long)b_si)) + 0x1357;
    tsx = (tsx ^ ((short long)b_si ^ (short long)((a_ui + b_ui)))) + 0x1357;
    /* Ends the chain with 0x00007F ^ 0xFEEE90 = 0xFEEEEF, a negative term made from a widened
       unsigned sum and a_st. */
    tsx = (tsx ^ ((short long)((a_ui + b_ui)) ^ a_st)) + 0x1357;
}
