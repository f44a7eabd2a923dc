/* Read before every C source compiled in the iar C mode: the keywords
   of that mode that the compiler spells otherwise. */
#ifndef __IAR_H
#define __IAR_H

#define __no_init
#define __intrinsic

#endif /* __IAR_H */
