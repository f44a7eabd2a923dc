; scratch: s:1
; calls: ___lltofl
; The signed long a as a 32-bit float, rounded to nearest-even.
	movlb	high(?___altofl)
	movf	low(___altofl@a+3),w,b
	movwf	low(___altofl@s),b
	btfss	low(___altofl@s),7,b
	bra	___altofl_abs
	comf	low(___altofl@a+0),f,b
	comf	low(___altofl@a+1),f,b
	comf	low(___altofl@a+2),f,b
	comf	low(___altofl@a+3),f,b
	incf	low(___altofl@a+0),f,b
	movlw	0
	addwfc	low(___altofl@a+1),f,b
	addwfc	low(___altofl@a+2),f,b
	addwfc	low(___altofl@a+3),f,b
___altofl_abs:
	movff	___altofl@a+0,___lltofl@a+0
	movff	___altofl@a+1,___lltofl@a+1
	movff	___altofl@a+2,___lltofl@a+2
	movff	___altofl@a+3,___lltofl@a+3
	call	___lltofl
	movff	?___lltofl+0,?___altofl+0
	movff	?___lltofl+1,?___altofl+1
	movff	?___lltofl+2,?___altofl+2
	movff	?___lltofl+3,?___altofl+3
	movlb	high(?___altofl)
	btfsc	low(___altofl@s),7,b
	bsf	low(?___altofl+3),7,b
	return
