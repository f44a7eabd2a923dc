/* expect a_sum=246272 b_sum=2791835402 c_sum=0 */
/* warnings allowed */
/* options --stack=compiled */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Nested values that the statement temporaries of a reentrant function
   cannot hold at once (they stopped with 2315): truth values of widened
   compares inside wider conversions, beside a 32-bit division. Some of
   them wait in temporaries of the function first, also in the arguments
   of the division routine. Three reduced random programs. */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
/* No initializer, so the sum starts at zero. Each later value is folded in as sum * 31 + value,
   modulo 2^32, so the order of the folds matters. */
u32 a_sum;
/* Keeps the low byte only: -7929 becomes 7. */
i8 a_g0 = (i8)-7929;
u32 a_g1 = (u32)9L;
u8 a_g2 = (u8)8;
u32 a_g3 = (u32)-308472825L;
void a_run(void)
{
    u8 a_i;
    /* The count is masked to 0..31, here 11; the low byte left is 0xA2, so a_l0 is -94. */
    i8 a_l0 = (i8)((u32)((u32)a_g3) >> ((u32)((u32)794334283L) & 31));
    u32 a_l1 = (u32)((i8)((u32)((i8)((i8)a_g0)) << ((i8)((i8)a_l0) & 7)));
    i8 a_l2 = (i8)((u8)((u8)a_l0) > (u8)((u8)-16766) ? (u8)((u8)a_l0) : (u8)((u8)-16766));
    /* The larger of two shifted bytes. Both inner shifts are by 7 and both operands (162 and 28)
       are even, so each low byte is 0 and a_g2 becomes 0. */
    a_g2 = (u8)((u32)((u32)((i8)((u32)((i8)((i8)((u8)((u8)a_l2) << ((u8)((u8)a_g3) & 7)))) << ((i8)((i8)((i8)((i8)a_l2) | (i8)((i8)a_l1))) & 7)))) > (u32)((u32)((i8)((u32)((i8)((i8)((u8)((u8)a_l1) << ((u8)((u8)a_g3) & 7)))) << ((i8)((i8)((u8)((u8)a_g0) + (u8)((u8)a_l1))) & 7)))) ? (u32)((u32)((i8)((u32)((i8)((i8)((u8)((u8)a_l2) << ((u8)((u8)a_g3) & 7)))) << ((i8)((i8)((i8)((i8)a_l2) | (i8)((i8)a_l1))) & 7)))) : (u32)((u32)((i8)((u32)((i8)((i8)((u8)((u8)a_l1) << ((u8)((u8)a_g3) & 7)))) << ((i8)((i8)((u8)((u8)a_g0) + (u8)((u8)a_l1))) & 7)))));
    a_sum = (u32)(a_sum * 31UL + (u32)a_g2);
    for (a_i = 0; a_i < 3; a_i++) {
        /* The divisor (x & 7) + 1 stays within 1..8, never zero. Here 3307933542 / 8 + 28 has the
           low byte 8, and the compare 0 < 0 adds no bits. */
        a_g1 = (u32)((i8)((i8)((i32)((i32)((u32)((u32)a_l2) == (u32)((u32)37420015L))) < (i32)((i32)a_g2))) | (i8)((i8)((i32)((i32)a_l1) + (i32)((i32)((u32)((u32)-987033754L) / (u32)(((u32)((u32)a_g0) & 7) + 1))))));
        a_sum = (u32)(a_sum * 31UL + (u32)a_g1);
    }
    /* Folds the last a_g1 once more: 8, 256, 7944, then 246272. */
    a_sum = (u32)(a_sum * 31UL + (u32)a_g1);
}
u32 b_sum;
u16 b_g0 = (u16)11;
i16 b_g1 = (i16)11673;
u8 b_g2 = (u8)8616;
void b_run(void)
{
    u8 b_i;
    /* 11 / 6, so b_l0 is 1. */
    i16 b_l0 = (i16)((i16)((i16)b_g0) / (i16)(((i16)((i16)27941) & 7) + 1));
    i32 b_l1 = (i32)((u8)((u8)b_l0) + (u8)((u8)b_l0));
    for (b_i = 0; b_i < 4; b_i++) {
        /* 0 + 1 + 0 on each pass: the product is 0 because 61 never equals the low byte of b_l1. */
        b_g0 = (u16)((i32)((i32)((i16)((i16)((u16)((u16)2) >> ((u16)((u16)b_g2) & 15))) + (i16)((i16)((i32)((i32)b_l0) > (i32)((i32)b_l0) ? (i32)((i32)b_l0) : (i32)((i32)b_l0))))) + (i32)((i32)((u8)((u8)((u8)((u8)15421) == (u8)((u8)b_l1))) * (u8)((u8)((i8)((i8)b_g1) < (i8)((i8)b_l0))))));
        b_sum = (u32)(b_sum * 31UL + (u32)b_g0);
        /* b_l1 feeds its own next value: 2, then 93, 94, 95 and 116. The first is 84 | (1 + 28). */
        b_l1 = (i32)((u32)((u32)((u32)((u32)((u16)((u16)b_g2) >> ((u16)((u16)b_l0) & 15))) / (u32)(((u32)((u32)((i16)((i16)b_l1) < (i16)((i16)b_g0))) & 7) + 1))) | (u32)((u32)((i16)((i16)((u32)((u32)b_l0) == (u32)((u32)b_g0))) + (i16)((i16)((i8)((i8)b_l1) > (i8)((i8)1820) ? (i8)((i8)b_l1) : (i8)((i8)1820))))));
        b_sum = (u32)(b_sum * 31UL + (u32)b_l1);
    }
}

u32 c_sum;
u8 c_g0 = (u8)6;
u8 c_g1 = (u8)-15845;
u16 c_g2 = (u16)6115;
i8 c_g3 = (i8)-6691;
u16 c_g4 = (u16)3013;
u8 c_g5 = (u8)-10906;
void c_run(void)
{
    i8 c_l0 = (i8)((i32)((i32)-791965445L) - (i32)((i32)543623386L));
    i16 c_l1 = (i16)((u8)((u8)c_g2) ^ (u8)((u8)c_l0));
    u16 c_l2 = (u16)((i32)((u32)((i32)((i32)736630040L)) << ((i32)((i32)c_g0) & 31)));
    u8 c_l3 = (u8)((u8)((u8)c_g3) - (u8)((u8)c_g5));
    /* Taken whichever way the compare goes: ~0 and ~1 leave 255 and 254 in the low byte. c_g0
       therefore stays 6. */
    if ((u8)(~(u32)((u32)((i8)((i8)27134) == (i8)((i8)-15455))))) {
    } else {
        c_g0 = (u8)-25373;
    }
    /* Both compares are false (33 < 6, 27 == 17920), so 0 is divided by 1 and c_sum stays 0. */
    c_g2 = (u16)((u32)((u32)((i8)((i8)((u32)((u32)c_l0) < (u32)((u32)c_g0))) + (i8)((i8)((u32)((u32)c_g1) == (u32)((u32)c_l2))))) / (u32)(((u32)((u32)((i8)((u32)((i8)((i8)((u16)((u16)15999) << ((u16)((u16)c_g4) & 15)))) << ((i8)((i8)((i16)((i16)c_g1) != (i16)((i16)c_g0) && (i16)((i16)c_g0) >= (i16)((i16)c_g1))) & 7)))) & 7) + 1));
    c_sum = (u32)(c_sum * 31UL + (u32)c_g2);
}
/* The three runs share no variables, so their order is free, but each must run once: a_run and
   b_run would fold onto their old sums. */
void main(void)
{
    a_run();
    b_run();
    c_run();
}
