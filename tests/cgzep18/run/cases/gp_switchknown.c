/* expect r0=1 r1=3 */
/* options */
/* options --stack=hybrid */
/* A switch whose value the compiler knows: a global that nothing writes
   holds 0 throughout, so its switches go straight to their cases. (On the
   reentrant stack such a global is dropped as unused, with 1090.) */
int never;
unsigned char bnever;
volatile int r0, r1;

int onKnown(void)
{
    switch (never + 1) {
    case 1:
        return 1;
    default:
        return 2;
    }
}

int onKnownByte(void)
{
    switch ((unsigned int)bnever) {
    case 256:
        return 2;
    case 0:
        return 3;
    }
    return 4;
}

void main(void)
{
    r0 = onKnown();
    r1 = onKnownByte();
}
