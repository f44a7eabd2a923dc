; scratch: s:1
; calls: ___lltoft
; The signed byte a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movlb	high(?___abtoft)
	movwf	low(___abtoft@a+0),b
	movwf	low(___abtoft@s),b
	btfss	low(___abtoft@s),7,b
	bra	___abtoft_abs
	comf	low(___abtoft@a+0),f,b
	incf	low(___abtoft@a+0),f,b
___abtoft_abs:
	movff	___abtoft@a+0,___lltoft@a+0
	movlb	high(?___lltoft)
	clrf	low(___lltoft@a+1),b
	clrf	low(___lltoft@a+2),b
	clrf	low(___lltoft@a+3),b
	call	___lltoft
	movff	?___lltoft+0,?___abtoft+0
	movff	?___lltoft+1,?___abtoft+1
	movff	?___lltoft+2,?___abtoft+2
	movlb	high(?___abtoft)
	btfsc	low(___abtoft@s),7,b
	bsf	low(?___abtoft+2),7,b
	return
