/* refused 712 */
/* known failing in space: after the refusal t.as is kept, complete with its trailer */
/* known failing in default, opt1, c99: after the refusal t.as is kept, complete with its trailer */
/* A floating expression is outside what the code generator does. */
float f = 1.5, g;

void main(void)
{
    g = f * 2 + g;
}
