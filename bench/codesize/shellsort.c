/* Shell sort of 16-bit samples with the gap sequence 7, 3, 1, then the median. */
unsigned int samples[15] = { 812, 4, 90, 65535, 1000, 2, 77, 300, 301, 9, 5000, 42, 0, 18, 640 };
unsigned int median;

static void shellsort(unsigned int *a, unsigned char n)
{
    /* The last gap must be 1: that pass is a plain insertion sort and completes the order. */
    static const unsigned char gaps[] = { 7, 3, 1 };
    unsigned char g, i, j, gap;
    unsigned int v;
    for (g = 0; g < sizeof gaps; g++) {
        gap = gaps[g];
        for (i = gap; i < n; i++) {
            v = a[i];
            /* j >= gap is tested first so that j - gap cannot go below zero. */
            for (j = i; j >= gap && a[j - gap] > v; j -= gap)
                a[j] = a[j - gap];
            a[j] = v;
        }
    }
}

void main(void)
{
    shellsort(samples, 15);
    /* Index 7 is the middle of 15 sorted samples, here 90. */
    median = samples[7];
    for (;;)
        ;
}
