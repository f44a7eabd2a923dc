; scratch: none
; calls: ___lltoft
; The unsigned 24-bit integer a as a 24-bit float, rounded to nearest, halves up.
	movff	___lttoft@a+0,___lltoft@a+0
	movff	___lttoft@a+1,___lltoft@a+1
	movff	___lttoft@a+2,___lltoft@a+2
	movlb	high(?___lltoft)
	clrf	low(___lltoft@a+3),b
	call	___lltoft
	movff	?___lltoft+0,?___lttoft+0
	movff	?___lltoft+1,?___lttoft+1
	movff	?___lltoft+2,?___lttoft+2
	return
