; c
; d
 tblrd *+
x nop
 1: goto 1b
 movff 1,c,2,a
 movlw defined "x"
 movlw (((1)))
