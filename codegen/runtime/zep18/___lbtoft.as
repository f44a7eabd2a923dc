; scratch: none
; calls: ___lltoft
; The unsigned byte a as a 24-bit float, rounded to nearest, halves up.
	movff	0FE8h,___lbtoft@a
	movff	___lbtoft@a+0,___lltoft@a+0
	movlb	high(___lltoft@a)
	clrf	(___lltoft@a+1)&0ffh,b
	clrf	(___lltoft@a+2)&0ffh,b
	clrf	(___lltoft@a+3)&0ffh,b
	call	___lltoft
	movff	?___lltoft+0,?___lbtoft+0
	movff	?___lltoft+1,?___lbtoft+1
	movff	?___lltoft+2,?___lbtoft+2
	return
