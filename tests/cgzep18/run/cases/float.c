/* refused 712 */
/* A floating expression is outside what the code generator does. */
float f = 1.5, g;

void main(void)
{
    g = f * 2 + g;
}
