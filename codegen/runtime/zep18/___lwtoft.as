; scratch: none
; calls: ___lltoft
; The unsigned word a as a 24-bit float, rounded to nearest, halves up.
	movff	___lwtoft@a+0,___lltoft@a+0
	movff	___lwtoft@a+1,___lltoft@a+1
	movlb	high(?___lltoft)
	clrf	low(___lltoft@a+2),b
	clrf	low(___lltoft@a+3),b
	call	___lltoft
	movff	?___lltoft+0,?___lwtoft+0
	movff	?___lltoft+1,?___lwtoft+1
	movff	?___lltoft+2,?___lwtoft+2
	return
