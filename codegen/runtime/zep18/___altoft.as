; scratch: s:1
; calls: ___lltoft
; The signed long a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movlb	high(?___altoft)
	movf	low(___altoft@a+3),w,b
	movwf	low(___altoft@s),b
	btfss	low(___altoft@s),7,b
	bra	___altoft_abs
	comf	low(___altoft@a+0),f,b
	comf	low(___altoft@a+1),f,b
	comf	low(___altoft@a+2),f,b
	comf	low(___altoft@a+3),f,b
	incf	low(___altoft@a+0),f,b
	movlw	0
	addwfc	low(___altoft@a+1),f,b
	addwfc	low(___altoft@a+2),f,b
	addwfc	low(___altoft@a+3),f,b
___altoft_abs:
	movff	___altoft@a+0,___lltoft@a+0
	movff	___altoft@a+1,___lltoft@a+1
	movff	___altoft@a+2,___lltoft@a+2
	movff	___altoft@a+3,___lltoft@a+3
	call	___lltoft
	movff	?___lltoft+0,?___altoft+0
	movff	?___lltoft+1,?___altoft+1
	movff	?___lltoft+2,?___altoft+2
	movlb	high(?___altoft)
	btfsc	low(___altoft@s),7,b
	bsf	low(?___altoft+2),7,b
	return
