/* Insertion sort of bytes, then a binary search in the sorted array. */
unsigned char keys[10] = { 90, 14, 200, 7, 33, 33, 150, 1, 255, 60 };
signed char found;

void isort(unsigned char *a, unsigned char n)
{
    unsigned char i, j, v;
    for (i = 1; i < n; i++) {
        v = a[i];
        j = i;
        /* Testing j first keeps a[j - 1] inside the array, and the strict comparison leaves equal
           keys in their order. */
        while (j > 0 && a[j - 1] > v) {
            a[j] = a[j - 1];
            j--;
        }
        a[j] = v;
    }
}

signed char bsearch8(const unsigned char *a, unsigned char n, unsigned char key)
{
    unsigned char lo = 0, hi = n;
    /* Elements below lo are less than key and those from hi on are not, so lo ends on the first
       match. */
    while (lo < hi) {
        unsigned char mid = (unsigned char)((lo + hi) / 2);
        if (a[mid] < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    /* lo equals n when all elements are smaller, so it is checked before the read. */
    return (lo < n && a[lo] == key) ? (signed char)lo : -1;
}

void main(void)
{
    isort(keys, sizeof keys);
    found = bsearch8(keys, sizeof keys, 150);
    for (;;)
        ;
}
