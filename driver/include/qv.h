/* The compiler's definitions for C programs of ZEP devices: the
   single-instruction helpers. */
#ifndef __QV_H
#define __QV_H

#define NOP()    asm("nop")
#define CLRWDT() asm("clrwdt")
#define SLEEP()  asm("sleep")
#define RESET()  asm("reset")

/* Interrupts on and off through the global enable bit. */
#define ei() asm("bsf INTCON,7")
#define di() asm("bcf INTCON,7")

#endif /* __QV_H */
