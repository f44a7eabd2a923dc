	psect text
start:	movlw low(start+3)
	movwf 0x20,b
	call sub
1:	decfsz 0x10,f,b
	bra 1b
	bz 1f
	goto start
1:	bnz far
sub:	bsf _flag,_bit,c
	lfsr 1,0x234
	movff 0x123,_x
	rcall _ext
	retlw high(seg(_x)+2)
	psect other
far:	bra $
	movlb	_x	;# c
	movwf	_x+1,b	;# c
	clrw
	nop2
	retfie f
	if _ext+2
	movlw 1
	else
	movlw 2
	endif
	if defined "_x"
	dw _x
	endif
