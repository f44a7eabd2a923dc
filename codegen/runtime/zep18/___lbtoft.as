; scratch: none
; calls: ___lltoft
; The unsigned byte a as a 24-bit float, rounded to nearest, halves up.
	movlb	high(?___lbtoft)
	movwf	low(___lbtoft@a+0),b
	movff	___lbtoft@a+0,___lltoft@a+0
	movlb	high(?___lltoft)
	clrf	low(___lltoft@a+1),b
	clrf	low(___lltoft@a+2),b
	clrf	low(___lltoft@a+3),b
	call	___lltoft
	movff	?___lltoft+0,?___lbtoft+0
	movff	?___lltoft+1,?___lbtoft+1
	movff	?___lltoft+2,?___lbtoft+2
	return
