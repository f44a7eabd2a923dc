/* Read before every C source of the compiler: what the compiler's C
   modes add to the language. */
#ifndef __LANGUAGE_SUPPORT_H
#define __LANGUAGE_SUPPORT_H

/* Sources can test for the header's definitions. */
#define __LANGUAGE_SUPPORT 1

#endif /* __LANGUAGE_SUPPORT_H */
