/* warnings allowed */
/* expect dt_first=100 dt_second=0 dt_third=-19 dt_fourth=2 dt_fifth=4735 dt_deep=-655733954 */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Statements of the random programs whose temporaries, at their deepest,
   take more than 12 bytes: a reentrant function keeps them in btemp, also
   across a call in the middle of one and across a call to itself. */
typedef signed char i8; typedef unsigned char u8; typedef int i16;
typedef unsigned int u16; typedef long i32; typedef unsigned long u32;
u32 dt_g0 = (u32)-60600599L;
u32 dt_g1 = (u32)-655734026L;
i32 dt_g2 = (i32)9L;
u32 dt_g3 = (u32)68355312L;
u16 dt_g4 = (u16)7;
i16 dt_g5 = (i16)8;
volatile i16 dt_first, dt_second, dt_third, dt_fourth;
volatile u32 dt_fifth, dt_deep;

static u16 dt_twice(u16 v)
{
    return (u16)(v + v);
}

/* Each statement holds more than 12 bytes of temporaries at its deepest. */
static void dt_run(u8 l0, u16 l2, i32 l1)
{
    dt_first = (i16)((u8)((u8)((u16)((u16)dt_g4) != (u16)((u16)l2) || (u16)((u16)dt_g4) >= (u16)((u16)l2)) + l0) / (u8)(((u8)((u8)((u16)((u16)((u32)((u32)l0) < (u32)((u32)l2))) ^ (u16)((u16)((i32)((i32)935958711L) < (i32)((i32)l2))))) & 7) + 1));
    dt_second = (i16)((i16)((i16)((i32)((i32)(-(u32)((u32)dt_g0))) % (i32)(((i32)((i32)((u16)((u16)dt_g2) ^ (u16)((u16)dt_g1))) & 15) + 1))) != (i16)((i16)(~(i32)((i32)((i32)((i32)l1) >> ((i32)((i32)dt_g1) & 31))))) && (i16)((i16)(~(i32)((i32)((i32)((i32)l1) >> ((i32)((i32)dt_g1) & 31))))) >= (i16)((i16)((i32)((i32)(-(u32)((u32)dt_g0))) % (i32)(((i32)((i32)((u16)((u16)dt_g2) ^ (u16)((u16)dt_g1))) & 15) + 1))));
    dt_third = (i16)((i8)((i8)((u32)((u32)(u16)((u16)((u16)dt_g3) - (u16)((u16)dt_g5))) % (u32)(((u32)((u32)((i16)((i16)l1) > (i16)((i16)-17255) ? (i16)((i16)l1) : (i16)((i16)-17255))) & 15) + 1))) | (i8)((i8)493));
    /* The call comes while the left operand's temporaries are live. */
    dt_fourth = (i16)((u16)((u32)((u32)dt_g3 << ((u32)101251943L & 31)) % (u32)(((u32)((u32)dt_g0 ^ (u32)dt_g2) & 15) + 1)) + dt_twice((u16)((i32)dt_g2 % (i32)(((i32)((u16)dt_g4 ^ (u16)dt_g1) & 15) + 1))));
    dt_fifth = (u32)(~(u32)((u32)((i16)((u32)((i16)((i16)((u16)((u16)-10886) * (u16)((u16)l1)))) << ((i16)((i16)((i16)((u32)((i16)((i16)dt_g0)) << ((i16)((i16)dt_g0) & 15)))) & 15)))));
}

/* A statement's temporaries live across a call to the function itself. */
static u32 dt_nest(u8 n)
{
    if (!n)
        return (u32)dt_g1;
    return (u32)((u32)((u32)dt_g3 % (u32)(((u32)((u32)dt_g1 ^ (u32)dt_g2) & 15) + 7)) * (u32)n + ((u32)dt_nest((u8)(n - 1)) ^ (u32)((i32)dt_g2 * (i32)n * (i32)n)));
}

void main(void)
{
    dt_run((u8)200, (u16)40000, (i32)-123456L);
    dt_deep = dt_nest(3);
}
