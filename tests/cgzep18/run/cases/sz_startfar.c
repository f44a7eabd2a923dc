/* chip 18XV300 --rom=default,-1000-ffff */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect r0=16474 r1=34454 r2=41964 r3=222 r4=29 r5=242 */
/* The start-up on the device whose program memory reaches above 64 KiB,
   where it loads the upper table-pointer byte instead of clearing it and
   lfsr takes a 14-bit literal: initialised objects of 300 bytes (at the
   top of the RAM) and 20 bytes are copied whole, and a const table read
   after the start-up still reads right. On the software stack the
   pointer parameter is 3 bytes on the frame. */
unsigned char big[300] = {
    5, 16, 27, 38, 49, 60, 71, 82, 93, 104, 115, 126, 137, 148, 159, 170, 181, 192, 203, 214,
    225, 236, 247, 2, 13, 24, 35, 46, 57, 68, 79, 90, 101, 112, 123, 134, 145, 156, 167, 178,
    189, 200, 211, 222, 233, 244, 255, 10, 21, 32, 43, 54, 65, 76, 87, 98, 109, 120, 131, 142,
    153, 164, 175, 186, 197, 208, 219, 230, 241, 252, 7, 18, 29, 40, 51, 62, 73, 84, 95, 106,
    117, 128, 139, 150, 161, 172, 183, 194, 205, 216, 227, 238, 249, 4, 15, 26, 37, 48, 59,
    70, 81, 92, 103, 114, 125, 136, 147, 158, 169, 180, 191, 202, 213, 224, 235, 246, 1, 12,
    23, 34, 45, 56, 67, 78, 89, 100, 111, 122, 133, 144, 155, 166, 177, 188, 199, 210, 221,
    232, 243, 254, 9, 20, 31, 42, 53, 64, 75, 86, 97, 108, 119, 130, 141, 152, 163, 174, 185,
    196, 207, 218, 229, 240, 251, 6, 17, 28, 39, 50, 61, 72, 83, 94, 105, 116, 127, 138, 149,
    160, 171, 182, 193, 204, 215, 226, 237, 248, 3, 14, 25, 36, 47, 58, 69, 80, 91, 102, 113,
    124, 135, 146, 157, 168, 179, 190, 201, 212, 223, 234, 245, 0, 11, 22, 33, 44, 55, 66,
    77, 88, 99, 110, 121, 132, 143, 154, 165, 176, 187, 198, 209, 220, 231, 242, 253, 8, 19,
    30, 41, 52, 63, 74, 85, 96, 107, 118, 129, 140, 151, 162, 173, 184, 195, 206, 217, 228,
    239, 250, 5, 16, 27, 38, 49, 60, 71, 82, 93, 104, 115, 126, 137, 148, 159, 170, 181, 192,
    203, 214, 225, 236, 247, 2, 13, 24, 35, 46, 57, 68, 79, 90, 101, 112, 123, 134, 145, 156,
    167, 178, 189, 200, 211, 222
};
unsigned char small[20] = {
    200, 191, 182, 173, 164, 155, 146, 137, 128, 119, 110, 101, 92, 83, 74, 65, 56, 47, 38,
    29
};
const unsigned char table[40] = {
    1, 2, 5, 10, 17, 26, 37, 50, 65, 82, 101, 122, 145, 170, 197, 226, 1, 34, 69, 106, 145,
    186, 229, 18, 65, 114, 165, 218, 17, 74, 133, 194, 1, 66, 133, 202, 17, 90, 165, 242
};
volatile unsigned char k = 39;
volatile unsigned int r0, r1, r2, r3, r4, r5;

unsigned int check(const unsigned char *p, unsigned int n)
{
    unsigned int s = 0;
    while (n--)
        s = s * 3 + *p++;
    return s;
}

void main(void)
{
    unsigned char i;
    unsigned int s = 0;
    r0 = check(big, sizeof big);
    r1 = check(small, sizeof small);
    for (i = 0; i < 40; i++)
        s = s * 3 + table[i];
    r2 = s;
    r3 = big[299];
    r4 = small[19];
    r5 = table[k];
}
