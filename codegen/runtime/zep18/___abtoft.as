; scratch: s:1
; calls: ___lltoft
; The signed byte a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movff	0FE8h,___abtoft@a
	movlb	high(___abtoft@a)
	movwf	(___abtoft@s)&0ffh,b
	btfss	(___abtoft@s)&0ffh,7,b
	bra	___abtoft_abs
	comf	(___abtoft@a+0)&0ffh,f,b
	incf	(___abtoft@a+0)&0ffh,f,b
___abtoft_abs:
	movff	___abtoft@a+0,___lltoft@a+0
	movlb	high(___lltoft@a)
	clrf	(___lltoft@a+1)&0ffh,b
	clrf	(___lltoft@a+2)&0ffh,b
	clrf	(___lltoft@a+3)&0ffh,b
	call	___lltoft
	movff	?___lltoft+0,?___abtoft+0
	movff	?___lltoft+1,?___abtoft+1
	movff	?___lltoft+2,?___abtoft+2
	movlb	high(___abtoft@a)
	btfsc	(___abtoft@s)&0ffh,7,b
	bsf	(?___abtoft+2)&0ffh,7,b
	return
