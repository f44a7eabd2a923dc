/* Adds two ints while accumulating each sum in total, so main passes scale 3. */
int scale(int a, int b); int total;

int add(int a, int b)
{
    int sum;
    sum = a + b;
    total = total + sum;
    return sum;
}

void main(void)
{
    add(1, 2);
    total = scale(total, 3);
}
