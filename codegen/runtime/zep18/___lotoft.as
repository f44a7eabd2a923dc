; scratch: e:1
; calls: none
; The unsigned 64-bit a as a 24-bit float, rounded to nearest, halves up.
	movlb	high(?___lotoft)
	movf	low(___lotoft@a+0),w,b
	iorwf	low(___lotoft@a+1),w,b
	iorwf	low(___lotoft@a+2),w,b
	iorwf	low(___lotoft@a+3),w,b
	iorwf	low(___lotoft@a+4),w,b
	iorwf	low(___lotoft@a+5),w,b
	iorwf	low(___lotoft@a+6),w,b
	iorwf	low(___lotoft@a+7),w,b
	bz	___lotoft_zero
	movlw	190
	movwf	low(___lotoft@e),b
___lotoft_bytes:
	tstfsz	low(___lotoft@a+7),b
	bra	___lotoft_bits
	movf	low(___lotoft@a+6),w,b
	movwf	low(___lotoft@a+7),b
	movf	low(___lotoft@a+5),w,b
	movwf	low(___lotoft@a+6),b
	movf	low(___lotoft@a+4),w,b
	movwf	low(___lotoft@a+5),b
	movf	low(___lotoft@a+3),w,b
	movwf	low(___lotoft@a+4),b
	movf	low(___lotoft@a+2),w,b
	movwf	low(___lotoft@a+3),b
	movf	low(___lotoft@a+1),w,b
	movwf	low(___lotoft@a+2),b
	movf	low(___lotoft@a+0),w,b
	movwf	low(___lotoft@a+1),b
	clrf	low(___lotoft@a+0),b
	movlw	8
	subwf	low(___lotoft@e),f,b
	bra	___lotoft_bytes
___lotoft_bits:
	; the half bit lies within the top three bytes once normalised
	btfsc	low(___lotoft@a+7),7,b
	bra	___lotoft_round
	bcf	0FD8h,0,c
	rlcf	low(___lotoft@a+5),f,b
	rlcf	low(___lotoft@a+6),f,b
	rlcf	low(___lotoft@a+7),f,b
	decf	low(___lotoft@e),f,b
	bra	___lotoft_bits
___lotoft_round:
	btfss	low(___lotoft@a+5),7,b
	bra	___lotoft_pack
	incf	low(___lotoft@a+6),f,b
	movlw	0
	addwfc	low(___lotoft@a+7),f,b
	bnc	___lotoft_pack
	bsf	low(___lotoft@a+7),7,b
	incf	low(___lotoft@e),f,b
___lotoft_pack:
	movf	low(___lotoft@a+6),w,b
	movwf	low(?___lotoft+0),b
	bcf	low(___lotoft@a+7),7,b
	bcf	0FD8h,0,c
	rrcf	low(___lotoft@e),w,b
	movwf	low(?___lotoft+2),b
	btfsc	0FD8h,0,c
	bsf	low(___lotoft@a+7),7,b
	movf	low(___lotoft@a+7),w,b
	movwf	low(?___lotoft+1),b
	return
___lotoft_zero:
	clrf	low(?___lotoft+0),b
	clrf	low(?___lotoft+1),b
	clrf	low(?___lotoft+2),b
	return
