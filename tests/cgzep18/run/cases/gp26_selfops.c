/* expect bad1=0 bad2=0 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* Each line computes an expression whose operand is its own destination
   (shifted by itself, widened from its own low byte or word, multiplied,
   compared, divided) and the same expression into another variable; a
   set bit names the line whose two results differ. */
volatile int v_w = (int)0x81c5, wx = 0x0283;
/* The top bit is set in every byte, so the low byte (-59), the low word (-15931), the low 24 bits
   and the whole value are all negative, and a lost or late sign extension changes the upper bytes. */
volatile long v_l = (long)0x8381c1c5;
volatile short long v_a = 0x81c1c5;
/* Both start at zero and only gain bits: bad1 takes the first thirty lines in bits 0 to 29, bad2
   the rest from bit 0 again. */
volatile unsigned long bad1, bad2;
int w, wy, wz;
long l, ly, lz;
short long a, ay, az;

/* w, l and a are operand and destination at once; wy, ly and ay hold the same start value and are
   left unchanged, with the control result going to wz, lz or az. Each line reloads both, since the
   line before has overwritten the destination. */
void main(void)
{
    w = v_w; wy = v_w; w <<= (w & 7); wz = wy; wz <<= (wy & 7); if (w != wz) bad1 |= 1UL << 0;
    /* The count comes from the old w: 0xc5 % 8 is 5. Had wx been copied into w first, it would be
       0x83 % 8, which is 3. */
    w = v_w; wy = v_w; w = wx << (unsigned char)w % 8; wz = wx << (unsigned char)wy % 8; if (w != wz) bad1 |= 1UL << 1;
    l = v_l; ly = v_l; l >>= (l & 15); lz = ly; lz >>= (ly & 15); if (l != lz) bad1 |= 1UL << 2;
    w = v_w; wy = v_w; w = (signed char)w >> 3; wz = (signed char)wy >> 3; if (w != wz) bad1 |= 1UL << 3;
    l = v_l; ly = v_l; l = (int)l * 3; lz = (int)ly * 3; if (l != lz) bad1 |= 1UL << 4;
    w = v_w; wy = v_w; w = -(signed char)w; wz = -(signed char)wy; if (w != wz) bad1 |= 1UL << 5;
    w = v_w; wy = v_w; w = ~(signed char)w; wz = ~(signed char)wy; if (w != wz) bad1 |= 1UL << 6;
    l = v_l; ly = v_l; l = (long)(int)l << 4; lz = (long)(int)ly << 4; if (l != lz) bad1 |= 1UL << 7;
    /* Both operands come from w: 0xff81 | 0x81c5 is 0xffc5. Storing the widened high byte first
       would lose the low byte and leave 0xff81. */
    w = v_w; wy = v_w; w = (signed char)(w >> 8) | w; wz = (signed char)(wy >> 8) | wy; if (w != wz) bad1 |= 1UL << 8;
    w = v_w; wy = v_w; w = w < (signed char)w; wz = wy < (signed char)wy; if (w != wz) bad1 |= 1UL << 9;
    l = v_l; ly = v_l; l = (signed char)l * (long)(int)l; lz = (signed char)ly * (long)(int)ly; if (l != lz) bad1 |= 1UL << 10;
    a = v_a; ay = v_a; a = (signed char)a * (short long)(int)a; az = (signed char)ay * (short long)(int)ay; if (a != az) bad1 |= 1UL << 11;
    l = v_l; ly = v_l; l = l - (signed char)(l >> 8); lz = ly - (signed char)(ly >> 8); if (l != lz) bad1 |= 1UL << 12;
    /* The destination is the subtrahend here, so it can't be loaded with the left operand first:
       -59 - -32315 is 0x7e00. */
    w = v_w; wy = v_w; w = (signed char)w - w; wz = (signed char)wy - wy; if (w != wz) bad1 |= 1UL << 13;
    l = v_l; ly = v_l; l = (int)l - l; lz = (int)ly - ly; if (l != lz) bad1 |= 1UL << 14;
    a = v_a; ay = v_a; a = (int)a - a; az = (int)ay - ay; if (a != az) bad1 |= 1UL << 15;
    a = v_a; ay = v_a; a = (signed char)a + a; az = (signed char)ay + ay; if (a != az) bad1 |= 1UL << 16;
    a = v_a; ay = v_a; a = (signed char)a - a; az = (signed char)ay - ay; if (a != az) bad1 |= 1UL << 17;
    l = v_l; ly = v_l; l = (short long)l - l; lz = (short long)ly - ly; if (l != lz) bad1 |= 1UL << 18;
    l = v_l; ly = v_l; l = (short long)l + l; lz = (short long)ly + ly; if (l != lz) bad1 |= 1UL << 19;
    /* The sign must be taken before the low bytes change. 0x8381c1c5 + 0xff81c1c5 is 0x8303838a;
       bit 23 of the sum is clear, so a sign read from it would make the top byte 0x84. */
    l = v_l; ly = v_l; l += (short long)l; lz = ly; lz += (short long)ly; if (l != lz) bad1 |= 1UL << 20;
    l = v_l; ly = v_l; l -= (short long)l; lz = ly; lz -= (short long)ly; if (l != lz) bad1 |= 1UL << 21;
    a = v_a; ay = v_a; a += (signed char)a; az = ay; az += (signed char)ay; if (a != az) bad1 |= 1UL << 22;
    a = v_a; ay = v_a; a -= (int)a; az = ay; az -= (int)ay; if (a != az) bad1 |= 1UL << 23;
    a = v_a; ay = v_a; a *= (signed char)a; az = ay; az *= (signed char)ay; if (a != az) bad1 |= 1UL << 24;
    l = v_l; ly = v_l; l *= (int)l; lz = ly; lz *= (int)ly; if (l != lz) bad1 |= 1UL << 25;
    w = v_w; wy = v_w; w = (signed char)w * wx; wz = (signed char)wy * wx; if (w != wz) bad1 |= 1UL << 26;
    w = v_w; wy = v_w; w = wx * (signed char)w; wz = wx * (signed char)wy; if (w != wz) bad1 |= 1UL << 27;
    /* The unsigned cast widens the low byte with zeros, giving 197 where the signed char lines
       have -59. */
    l = v_l; ly = v_l; l = (unsigned char)l * (long)l; lz = (unsigned char)ly * (long)ly; if (l != lz) bad1 |= 1UL << 28;
    l = v_l; ly = v_l; l = (long)(signed char)l << 9; lz = (long)(signed char)ly << 9; if (l != lz) bad1 |= 1UL << 29;
    w = v_w; wy = v_w; w = (signed char)w << 1; wz = (signed char)wy << 1; if (w != wz) bad2 |= 1UL << 0;
    l = v_l; ly = v_l; l = (int)l >> 3; lz = (int)ly >> 3; if (l != lz) bad2 |= 1UL << 1;
    /* Sign extension fills the upper bytes of the mask with ones, so the result is l itself; zero
       extension would leave just 0xc5. */
    l = v_l; ly = v_l; l = (signed char)l & l; lz = (signed char)ly & ly; if (l != lz) bad2 |= 1UL << 2;
    l = v_l; ly = v_l; l = (int)l ^ l; lz = (int)ly ^ ly; if (l != lz) bad2 |= 1UL << 3;
    a = v_a; ay = v_a; a = (signed char)a | a; az = (signed char)ay | ay; if (a != az) bad2 |= 1UL << 4;
    w = v_w; wy = v_w; w = (signed char)w != w; wz = (signed char)wy != wy; if (w != wz) bad2 |= 1UL << 5;
    l = v_l; ly = v_l; l = (int)l > l; lz = (int)ly > ly; if (l != lz) bad2 |= 1UL << 6;
    /* The narrowed dividend is -15931, so the quotient is -5310, far from a third of the whole l. */
    l = v_l; ly = v_l; l = (int)l / 3; lz = (int)ly / 3; if (l != lz) bad2 |= 1UL << 7;
    w = v_w; wy = v_w; w = (signed char)w % 7; wz = (signed char)wy % 7; if (w != wz) bad2 |= 1UL << 8;
    l = v_l; ly = v_l; l = (signed char)l + (int)l; lz = (signed char)ly + (int)ly; if (l != lz) bad2 |= 1UL << 9;
}
