/* A traffic light state machine stepped by a tick counter. */
enum light { RED, RED_AMBER, GREEN, AMBER };

static enum light state = RED;
static unsigned char ticks;
unsigned char lamps;
unsigned int changes;

/* Indexed by enum light, so the order must match its constants; a full cycle takes 64 ticks. */
static const unsigned char hold[4] = { 30, 5, 25, 4 };

void step(unsigned char pedestrian)
{
    /* The tick is counted before the test, so RED changes on its 30th call. A pedestrian request
       ends GREEN at once and is neither used nor remembered in other states. */
    if (++ticks < hold[state] && !(pedestrian && state == GREEN))
        return;
    ticks = 0;
    changes++;
    switch (state) {
    case RED: state = RED_AMBER; break;
    case RED_AMBER: state = GREEN; break;
    case GREEN: state = AMBER; break;
    default: state = RED; break;
    }
    switch (state) {
    case RED: lamps = 0x1; break;
    case RED_AMBER: lamps = 0x3; break;
    case GREEN: lamps = 0x4; break;
    case AMBER: lamps = 0x2; break;
    }
}

void main(void)
{
    unsigned int t;
    for (t = 0; t < 500; t++)
        step(t == 200);
    for (;;)
        ;
}
