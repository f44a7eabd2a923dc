/* expect g0=5 g1=13622 g2=65481 g3=11553 g4=58572 g5=900 g6=9909 g7=16606 g8=1336 g9=68 g10=6 g11=148 g12=10004 g13=11168 */
/* options */
/* options --stack=reentrant */
/* options --stack=hybrid */
/* x / y and x % y of the same unsigned ints in two statements, either
   order, a step such as n++ between them or not: the second reads what
   the first call left. Not when the first assigns to an operand
   (x = x / y; r = x % y, and y = x % y; q = x / y), a statement between
   them changes one or calls a function that divides, the first value
   was shifted, or the second asks for the same value again. By zero too. */
typedef unsigned int UI;
typedef unsigned char UC;
volatile UI vx = 65535u, vy = 10, vz = 0;
volatile UI g0, g1, g2, g3, g4, g5, g6, g7, g8, g9, g10, g11, g12, g13;
char text[8];

UI digits(UI u, char *out)
{
    UC n = 0;
    do {
        out[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    out[n] = 0;
    return n;
}
UI qr(UI x, UI y)
{
    UI q, r;
    q = x / y;
    r = x % y;
    return q * 100 + r;
}
UI rq(UI x, UI y)
{
    UI q, r;
    r = x % y;
    q = x / y;
    return r * 1000 + q;
}
UI between(UI x, UI y)
{
    UI q, r;
    q = x / y;
    x = x + 1;
    r = x % y;
    return q * 100 + r;
}
UI intoop(UI x, UI y)
{
    UI r;
    x = x / y;
    r = x % y;
    return x * 100 + r;
}
UI intodiv(UI x, UI y)
{
    UI q;
    y = x % y;
    q = x / y;
    return q * 100 + y;
}
UI shifted(UI x, UI y)
{
    UI q, r;
    r = (x % y) << 2;
    q = x / y;
    return q * 100 + r;
}
UI other(void) { return vx / 7 + vx % 9; }
UI stepped(UI x, UI y)
{
    UI q, r, k = 1;
    r = x % y;
    k += 2;
    y++;
    q = x / y;
    return q * 100 + r + k;
}
UI called(UI x, UI y)
{
    UI q, r, k;
    r = x % y;
    k = other();
    q = x / y;
    return q * 100 + r + k;
}
UI twice(UI x, UI y)
{
    UI a, b;
    a = x % y;
    b = x % y;
    return a + b;
}

void main(void)
{
    UI x = vx, y = vy, z = vz;
    g0 = digits(x, text);
    g1 = (UI)text[0] * 256 + (UI)text[4];
    g2 = qr(x, y);
    g3 = rq(x, y);
    g4 = qr(x, z) ^ rq(7, z);   /* by zero: all ones and the dividend */
    g5 = between(99, 10);
    g6 = intoop(999, 10);
    g7 = intodiv(1000, 7);
    g8 = shifted(1234, 100);
    g9 = twice(1234, 100);
    g10 = qr(5, 9) + rq(1, 1);
    g11 = digits(0, text) * 100 + (UI)text[0];
    g12 = stepped(1000, 9);
    g13 = called(5000, 300);
}
