/* Bubble sort of a small array of readings, stopping once no swap happens. */
int readings[12] = { 512, 3, -40, 1023, 77, 0, 250, -1, 900, 12, 600, 5 };

void bubble(int *a, unsigned char n)
{
    unsigned char i, swapped;
    int t;
    do {
        swapped = 0;
        for (i = 1; i < n; i++)
            if (a[i - 1] > a[i]) {
                t = a[i - 1];
                a[i - 1] = a[i];
                a[i] = t;
                swapped = 1;
            }
        n--;
    } while (swapped);
}

void main(void)
{
    bubble(readings, sizeof readings / sizeof readings[0]);
    for (;;)
        ;
}
