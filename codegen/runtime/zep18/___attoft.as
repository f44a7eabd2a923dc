; scratch: s:1
; calls: ___lltoft
; The signed 24-bit integer a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movlb	high(___attoft@a)
	movf	(___attoft@a+2)&0ffh,w,b
	movwf	(___attoft@s)&0ffh,b
	btfss	(___attoft@s)&0ffh,7,b
	bra	___attoft_abs
	comf	(___attoft@a+0)&0ffh,f,b
	comf	(___attoft@a+1)&0ffh,f,b
	comf	(___attoft@a+2)&0ffh,f,b
	incf	(___attoft@a+0)&0ffh,f,b
	movlw	0
	addwfc	(___attoft@a+1)&0ffh,f,b
	addwfc	(___attoft@a+2)&0ffh,f,b
___attoft_abs:
	movff	___attoft@a+0,___lltoft@a+0
	movff	___attoft@a+1,___lltoft@a+1
	movff	___attoft@a+2,___lltoft@a+2
	movlb	high(___lltoft@a)
	clrf	(___lltoft@a+3)&0ffh,b
	call	___lltoft
	movff	?___lltoft+0,?___attoft+0
	movff	?___lltoft+1,?___attoft+1
	movff	?___lltoft+2,?___attoft+2
	movlb	high(___attoft@a)
	btfsc	(___attoft@s)&0ffh,7,b
	bsf	(?___attoft+2)&0ffh,7,b
	return
