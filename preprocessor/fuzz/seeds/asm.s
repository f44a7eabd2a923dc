A#define DEBUG
  ifdef DEBUG
ifndef DEBUG
 movlw 3 ; load
#undefine DEBUG
