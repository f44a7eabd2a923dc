; scratch: s:1
; calls: ___lltoft
; The signed long a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movlb	high(___altoft@a)
	movf	(___altoft@a+3)&0ffh,w,b
	movwf	(___altoft@s)&0ffh,b
	btfss	(___altoft@s)&0ffh,7,b
	bra	___altoft_abs
	comf	(___altoft@a+0)&0ffh,f,b
	comf	(___altoft@a+1)&0ffh,f,b
	comf	(___altoft@a+2)&0ffh,f,b
	comf	(___altoft@a+3)&0ffh,f,b
	incf	(___altoft@a+0)&0ffh,f,b
	movlw	0
	addwfc	(___altoft@a+1)&0ffh,f,b
	addwfc	(___altoft@a+2)&0ffh,f,b
	addwfc	(___altoft@a+3)&0ffh,f,b
___altoft_abs:
	movff	___altoft@a+0,___lltoft@a+0
	movff	___altoft@a+1,___lltoft@a+1
	movff	___altoft@a+2,___lltoft@a+2
	movff	___altoft@a+3,___lltoft@a+3
	call	___lltoft
	movff	?___lltoft+0,?___altoft+0
	movff	?___lltoft+1,?___altoft+1
	movff	?___lltoft+2,?___altoft+2
	movlb	high(___altoft@a)
	btfsc	(___altoft@s)&0ffh,7,b
	bsf	(?___altoft+2)&0ffh,7,b
	return
