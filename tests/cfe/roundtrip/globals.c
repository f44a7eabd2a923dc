/* Defines initialised globals of aggregate, enum and scalar types; counter alone starts from
   implicit zero. */
struct point { char x; int y; };
enum colour { red, green, blue };
struct point origin = { 1, -2 };
const unsigned char table[] = { 1, 2, 4 };
enum colour hue = blue;
unsigned long counter;
double ratio = 1.5;
const char *greeting = "hi";
static const int limit = 100;
