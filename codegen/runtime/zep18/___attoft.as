; scratch: s:1
; calls: ___lltoft
; The signed 24-bit integer a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movlb	high(?___attoft)
	movf	low(___attoft@a+2),w,b
	movwf	low(___attoft@s),b
	btfss	low(___attoft@s),7,b
	bra	___attoft_abs
	comf	low(___attoft@a+0),f,b
	comf	low(___attoft@a+1),f,b
	comf	low(___attoft@a+2),f,b
	incf	low(___attoft@a+0),f,b
	movlw	0
	addwfc	low(___attoft@a+1),f,b
	addwfc	low(___attoft@a+2),f,b
___attoft_abs:
	movff	___attoft@a+0,___lltoft@a+0
	movff	___attoft@a+1,___lltoft@a+1
	movff	___attoft@a+2,___lltoft@a+2
	movlb	high(?___lltoft)
	clrf	low(___lltoft@a+3),b
	call	___lltoft
	movff	?___lltoft+0,?___attoft+0
	movff	?___lltoft+1,?___attoft+1
	movff	?___lltoft+2,?___attoft+2
	movlb	high(?___attoft)
	btfsc	low(___attoft@s),7,b
	bsf	low(?___attoft+2),7,b
	return
