/* Maps mode to speed: 0 gives 10, 1 gives 20, others 0. */
unsigned char mode;
int speed;

void pick(void)
{
    switch (mode) {
    case 0:
        speed = 10;
        break;
    case 1:
        speed = 20;
        break;
    default:
        speed = 0;
    }
}
