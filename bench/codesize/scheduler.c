/* A cooperative scheduler: tasks with periods called through a table of function pointers. */
struct task {
    void (*run)(void);
    unsigned int period;
    unsigned int due;
};

static unsigned int now;
unsigned int blinks, polls, reports;

static void blink(void) { blinks++; }
static void poll(void) { polls++; }
static void report(void) { reports++; }

static struct task tasks[] = {
    { blink, 50, 0 },
    { poll, 10, 0 },
    { report, 200, 0 },
};

void schedule(void)
{
    unsigned char i;
    struct task *t;
    for (i = 0; i < sizeof tasks / sizeof tasks[0]; i++) {
        t = &tasks[i];
        /* The signed difference keeps the test right when now wraps, as long as the two times are
           less than half the counter's range apart. */
        if ((int)(now - t->due) >= 0) {
            /* Adding the period to the old due time, not to now, keeps a late call from shifting
               later ones. */
            t->due += t->period;
            (*t->run)();
        }
    }
}

void main(void)
{
    for (now = 0; now < 1000; now++)
        schedule();
    for (;;)
        ;
}
