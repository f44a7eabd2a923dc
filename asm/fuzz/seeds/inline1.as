		psect text,class=CODE
_main:
	call _f
	call _g
	btfsc 20h,0,c
	call _f
	sleep
__end_of_main:
	psect text_f,class=CODE,inline
	global _f
_f:
L1:	decfsz 20h,f,c
	bra L1
	bz L2
	call _g
	retlw 3
L2:	return	;indir
__end_of_f:
	psect text_g,class=CODE,inline
	global _g
_g:
	movwf 21h,c
	dw 0FFFFh
	return
__end_of_g:
