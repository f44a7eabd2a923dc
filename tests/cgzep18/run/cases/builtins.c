/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* expect x1=2 x2=4 y3=4 z=1 done=7 */
/* The built-ins written in line: delays of every loop depth, the
   no-operation forms, and a minzor function's banking by owner. */
extern void _delay(unsigned long);
extern void _delaywdt(unsigned long);
extern void _delay3(unsigned char);
extern void __nop(void);
extern void __nopf000(void);
extern void __nopffff(void);
volatile unsigned char x1, x2, y3, z, done;
volatile unsigned char count = 5;

__minzor void f(void)
{
    x1 = 1;
    x2 = 2;
    y3 = 4;
    z = x1;
}

void main(void)
{
    f();
    _delay(0);
    _delay(7);
    _delay(1000);
    _delaywdt(3000);
    _delay(200000);
    _delay3(4);
    _delay3(count);
    __nop();
    __nopf000();
    __nopffff();
    x1 += 1;
    x2 += 2;
    done = 7;
}
