/* Formatted and character input and output of the c90 library. */
#ifndef __STDIO_H
#define __STDIO_H

#ifndef _SIZE_T_DEFINED
#define _SIZE_T_DEFINED
typedef unsigned size_t;
#endif
#ifndef NULL
#define NULL ((void *)0)
#endif
#define EOF (-1)

extern int printf(const char *, ...);
extern int sprintf(char *, const char *, ...);
extern int puts(const char *);
extern int putchar(int);
extern int getchar(void);

#endif /* __STDIO_H */
