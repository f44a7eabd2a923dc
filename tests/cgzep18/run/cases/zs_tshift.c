/* expect t1=0xF886A4C t2=0x6A4C2E01 t3=-259495348 t4=-7837107 t5=0x886A4C t6=0x7452300F
   t7=0xF4CBDAE t8=0xD4985C01 t9=-255017554 t10=-3918553 t11=0x443526 t12=0xD995510F t13=0xF2ED65F
   t14=0xA930B801 t15=-252783009 t16=-1959276 t17=0x221A93 t18=0xA41B930F t19=0xF0F886A
   t20=0x4C2E0001 t21=-252671894 t22=-30613 t23=0x886A t24=0x52300F0F t25=0xF0F4CBD t26=0x985C0001
   t27=-252654403 t28=-15306 t29=0x4435 t30=0x95510F0F t31=0xF0F2ED6 t32=0x30B80001 t33=-252645674
   t34=-7653 t35=0x221A t36=0x1B930F0F t37=0xF0F0F88 t38=0x2E000001 t39=-252645240 t40=-119 t41=0x88
   t42=0x300F0F0F t43=0xF0F0F4C t44=0x5C000001 t45=-252645172 t46=-59 t47=0x44 t48=0x510F0F0F
   t49=0xF0F0F2E t50=0xB8000001 t51=-252645138 t52=-29 t53=0x22 t54=0x930F0F0F t55=0xF74 t56=0xD101
   t57=-3976 t58=-120 t59=0x30F0 t60=0xFB2 t61=0xA201 t62=-4044 t63=-60 t64=0x51F0 t65=0xFD1
   t66=0x4401 t67=-4078 t68=-30 t69=0x93F0 */
/* Computed words and longs, and copies of direct ones, shifted by whole
   bytes and by up to 2 more on the way to a further operation. */
volatile unsigned long ul = 0x87654321UL, um = 0xF0F0F0FUL;
volatile long sl = -2023406815L, sm = 0xF0F0F0FL;
volatile unsigned int uw = 0x8421, vw = 0xFF0;
volatile int sw = -30584, tw = 0xFF0;
volatile unsigned long t1, t2, t5, t6, t7, t8, t11, t12, t13, t14, t17, t18, t19, t20, t23, t24, t25, t26, t29, t30, t31, t32, t35, t36, t37, t38, t41, t42, t43, t44, t47, t48, t49, t50, t53, t54;
volatile long t3, t4, t9, t10, t15, t16, t21, t22, t27, t28, t33, t34, t39, t40, t45, t46, t51, t52;
volatile unsigned int t55, t56, t59, t60, t61, t64, t65, t66, t69;
volatile int t57, t58, t62, t63, t67, t68;

void main(void)
{
    t1 = (ul >> 8) ^ um;
    t2 = ((ul ^ um) << 8) | 1UL;
    t3 = (sl >> 8) ^ sm;
    t4 = ((sl ^ sm) >> 8) + 1L;
    t5 = ((ul ^ um) >> 8) & 0xFFFFFFUL;
    t6 = (ul << 8) + um;
    t7 = (ul >> 9) ^ um;
    t8 = ((ul ^ um) << 9) | 1UL;
    t9 = (sl >> 9) ^ sm;
    t10 = ((sl ^ sm) >> 9) + 1L;
    t11 = ((ul ^ um) >> 9) & 0xFFFFFFUL;
    t12 = (ul << 9) + um;
    t13 = (ul >> 10) ^ um;
    t14 = ((ul ^ um) << 10) | 1UL;
    t15 = (sl >> 10) ^ sm;
    t16 = ((sl ^ sm) >> 10) + 1L;
    t17 = ((ul ^ um) >> 10) & 0xFFFFFFUL;
    t18 = (ul << 10) + um;
    t19 = (ul >> 16) ^ um;
    t20 = ((ul ^ um) << 16) | 1UL;
    t21 = (sl >> 16) ^ sm;
    t22 = ((sl ^ sm) >> 16) + 1L;
    t23 = ((ul ^ um) >> 16) & 0xFFFFFFUL;
    t24 = (ul << 16) + um;
    t25 = (ul >> 17) ^ um;
    t26 = ((ul ^ um) << 17) | 1UL;
    t27 = (sl >> 17) ^ sm;
    t28 = ((sl ^ sm) >> 17) + 1L;
    t29 = ((ul ^ um) >> 17) & 0xFFFFFFUL;
    t30 = (ul << 17) + um;
    t31 = (ul >> 18) ^ um;
    t32 = ((ul ^ um) << 18) | 1UL;
    t33 = (sl >> 18) ^ sm;
    t34 = ((sl ^ sm) >> 18) + 1L;
    t35 = ((ul ^ um) >> 18) & 0xFFFFFFUL;
    t36 = (ul << 18) + um;
    t37 = (ul >> 24) ^ um;
    t38 = ((ul ^ um) << 24) | 1UL;
    t39 = (sl >> 24) ^ sm;
    t40 = ((sl ^ sm) >> 24) + 1L;
    t41 = ((ul ^ um) >> 24) & 0xFFFFFFUL;
    t42 = (ul << 24) + um;
    t43 = (ul >> 25) ^ um;
    t44 = ((ul ^ um) << 25) | 1UL;
    t45 = (sl >> 25) ^ sm;
    t46 = ((sl ^ sm) >> 25) + 1L;
    t47 = ((ul ^ um) >> 25) & 0xFFFFFFUL;
    t48 = (ul << 25) + um;
    t49 = (ul >> 26) ^ um;
    t50 = ((ul ^ um) << 26) | 1UL;
    t51 = (sl >> 26) ^ sm;
    t52 = ((sl ^ sm) >> 26) + 1L;
    t53 = ((ul ^ um) >> 26) & 0xFFFFFFUL;
    t54 = (ul << 26) + um;
    t55 = (uw >> 8) ^ vw;
    t56 = ((uw ^ vw) << 8) | 1u;
    t57 = (sw >> 8) ^ tw;
    t58 = ((sw ^ tw) >> 8) + 1;
    t59 = (uw << 8) + vw;
    t60 = (uw >> 9) ^ vw;
    t61 = ((uw ^ vw) << 9) | 1u;
    t62 = (sw >> 9) ^ tw;
    t63 = ((sw ^ tw) >> 9) + 1;
    t64 = (uw << 9) + vw;
    t65 = (uw >> 10) ^ vw;
    t66 = ((uw ^ vw) << 10) | 1u;
    t67 = (sw >> 10) ^ tw;
    t68 = ((sw ^ tw) >> 10) + 1;
    t69 = (uw << 10) + vw;
}
