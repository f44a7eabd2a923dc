/* expect drive=3 d5=388 d20=264 integral=3076 */
/* A PID step through a structure pointer: a long member stepped by an
   int, clamped, and a sum of three long products of widened members. */
struct pid {
    int kp, ki, kd;
    long integral;
    int last;
};

struct pid loop = { 200, 10, 50, 0, 0 };
volatile int drive, d5, d20;
volatile long integral;

int pid_step(struct pid *c, int setpoint, int measured)
{
    int error = setpoint - measured;
    long out;
    c->integral += error;
    if (c->integral > 10000)
        c->integral = 10000;
    else if (c->integral < -10000)
        c->integral = -10000;
    out = (long)c->kp * error + (long)c->ki * c->integral + (long)c->kd * (error - c->last);
    c->last = error;
    out >>= 8;
    if (out > 1023)
        return 1023;
    if (out < -1023)
        return -1023;
    return (int)out;
}

void main(void)
{
    int plant = 0, i;
    for (i = 0; i < 50; i++) {
        drive = pid_step(&loop, 500, plant);
        plant += drive / 16;
        if (i == 5)
            d5 = drive;
        if (i == 20)
            d20 = drive;
    }
    integral = loop.integral;
}
