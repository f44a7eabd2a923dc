/* expect r0=-320 r1=-6000021 r2=-2399728 r3=-297 r4=7770000 r5=5880028 r6=-20974 r7=-20092 r8=-320 r9=-6000021 r10=-2399728 r11=-297 */
/* The temporaries that a reentrant function's statements keep their
   calls' values in: those of different statements share frame bytes,
   those of one statement do not (48 of them would not fit the frame). */
/* options --stack=reentrant */
/* options --stack=hybrid */
volatile long v[8] = {5, -7, 100000, -3, 12, 70000, 9, -250};
volatile long r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11;
long twice(long x)
{
    return x * 3 + 1;
}
void run(void)
{
    r0 = twice(v[0]) * twice(v[1]) - twice(v[3]) / twice(v[5]);
    r1 = twice(v[1]) * twice(v[2]) - twice(v[4]) / twice(v[6]);
    r2 = twice(v[2]) * twice(v[3]) - twice(v[5]) / twice(v[7]);
    r3 = twice(v[3]) * twice(v[4]) - twice(v[6]) / twice(v[0]);
    r4 = twice(v[4]) * twice(v[5]) - twice(v[7]) / twice(v[1]);
    r5 = twice(v[5]) * twice(v[6]) - twice(v[0]) / twice(v[2]);
    r6 = twice(v[6]) * twice(v[7]) - twice(v[1]) / twice(v[3]);
    r7 = twice(v[7]) * twice(v[0]) - twice(v[2]) / twice(v[4]);
    r8 = twice(v[0]) * twice(v[1]) - twice(v[3]) / twice(v[5]);
    r9 = twice(v[1]) * twice(v[2]) - twice(v[4]) / twice(v[6]);
    r10 = twice(v[2]) * twice(v[3]) - twice(v[5]) / twice(v[7]);
    r11 = twice(v[3]) * twice(v[4]) - twice(v[6]) / twice(v[0]);
}
void main(void)
{
    run();
}
