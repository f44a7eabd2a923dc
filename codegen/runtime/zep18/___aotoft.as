; scratch: s:1
; calls: ___lotoft
; The signed 64-bit a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movlb	high(?___aotoft)
	movf	low(___aotoft@a+7),w,b
	movwf	low(___aotoft@s),b
	btfss	low(___aotoft@s),7,b
	bra	___aotoft_abs
	comf	low(___aotoft@a+0),f,b
	comf	low(___aotoft@a+1),f,b
	comf	low(___aotoft@a+2),f,b
	comf	low(___aotoft@a+3),f,b
	comf	low(___aotoft@a+4),f,b
	comf	low(___aotoft@a+5),f,b
	comf	low(___aotoft@a+6),f,b
	comf	low(___aotoft@a+7),f,b
	incf	low(___aotoft@a+0),f,b
	movlw	0
	addwfc	low(___aotoft@a+1),f,b
	addwfc	low(___aotoft@a+2),f,b
	addwfc	low(___aotoft@a+3),f,b
	addwfc	low(___aotoft@a+4),f,b
	addwfc	low(___aotoft@a+5),f,b
	addwfc	low(___aotoft@a+6),f,b
	addwfc	low(___aotoft@a+7),f,b
___aotoft_abs:
	movff	___aotoft@a+0,___lotoft@a+0
	movff	___aotoft@a+1,___lotoft@a+1
	movff	___aotoft@a+2,___lotoft@a+2
	movff	___aotoft@a+3,___lotoft@a+3
	movff	___aotoft@a+4,___lotoft@a+4
	movff	___aotoft@a+5,___lotoft@a+5
	movff	___aotoft@a+6,___lotoft@a+6
	movff	___aotoft@a+7,___lotoft@a+7
	call	___lotoft
	movff	?___lotoft+0,?___aotoft+0
	movff	?___lotoft+1,?___aotoft+1
	movff	?___lotoft+2,?___aotoft+2
	movlb	high(?___aotoft)
	btfsc	low(___aotoft@s),7,b
	bsf	low(?___aotoft+2),7,b
	return
