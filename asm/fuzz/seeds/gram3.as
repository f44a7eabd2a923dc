; directives
 psect text,class=CODE,size=0x100,optim=inline:jump,delta=2
x equ 5
y set x+1
 db "AB",0,"A"+1
 dw 1,2
 ds 4
 org 0
 align 2
 if x
 movlw 1
 elsif 0
 else
 endif
 global g, c:h
 list c=80, p=ZEP18F452, r=dec
 opt list expand
 errorlevel push, -1522, +845, !1311, pop
 asmopt off
 debug_source c
 fnsize f1,10,4
 fncall f1,f2
 fnconf rbss,?,?a,3
 config WDT=OFF, "OSC=HS"
# 12 "a.c"
 line #
 dabs 1,0x20,2,v
