; scratch: e:1 n:1 s:1
; calls: none
; The 24-bit float a as a 64-bit integer, truncated toward zero: a
; positive value below 2^64 gives its unsigned bits, a negative one
; above -2^63 its two's complement, anything beyond 0x8000000000000000.
	movlb	high(?___fttoo)
	movf	low(___fttoo@a+2),w,b
	movwf	low(___fttoo@s),b
	rlcf	low(___fttoo@a+1),w,b
	rlcf	low(___fttoo@a+2),w,b
	movwf	low(___fttoo@e),b
	movlw	127
	subwf	low(___fttoo@e),w,b
	bnc	___fttoo_zero
	movlw	191
	subwf	low(___fttoo@e),w,b
	bc	___fttoo_big
	; a magnitude of 2^63 or more is out of range below zero
	btfss	low(___fttoo@s),7,b
	bra	___fttoo_inrange
	movlw	190
	subwf	low(___fttoo@e),w,b
	bc	___fttoo_big
___fttoo_inrange:
	; the mantissa in place, its leading bit made explicit
	bsf	low(___fttoo@a+1),7,b
	clrf	low(?___fttoo+2),b
	clrf	low(?___fttoo+3),b
	clrf	low(?___fttoo+4),b
	clrf	low(?___fttoo+5),b
	clrf	low(?___fttoo+6),b
	clrf	low(?___fttoo+7),b
	movlw	142
	subwf	low(___fttoo@e),w,b
	bnc	___fttoo_right
	movwf	low(___fttoo@n),b
	bz	___fttoo_sign
___fttoo_leftbytes:
	movlw	8
	subwf	low(___fttoo@n),w,b
	bnc	___fttoo_leftbits
	movwf	low(___fttoo@n),b
	movf	low(?___fttoo+6),w,b
	movwf	low(?___fttoo+7),b
	movf	low(?___fttoo+5),w,b
	movwf	low(?___fttoo+6),b
	movf	low(?___fttoo+4),w,b
	movwf	low(?___fttoo+5),b
	movf	low(?___fttoo+3),w,b
	movwf	low(?___fttoo+4),b
	movf	low(?___fttoo+2),w,b
	movwf	low(?___fttoo+3),b
	movf	low(?___fttoo+1),w,b
	movwf	low(?___fttoo+2),b
	movf	low(?___fttoo+0),w,b
	movwf	low(?___fttoo+1),b
	clrf	low(?___fttoo+0),b
	bra	___fttoo_leftbytes
___fttoo_leftbits:
	tstfsz	low(___fttoo@n),b
	bra	___fttoo_leftloop
	bra	___fttoo_sign
___fttoo_leftloop:
	bcf	0FD8h,0,c
	rlcf	low(?___fttoo+0),f,b
	rlcf	low(?___fttoo+1),f,b
	rlcf	low(?___fttoo+2),f,b
	rlcf	low(?___fttoo+3),f,b
	rlcf	low(?___fttoo+4),f,b
	rlcf	low(?___fttoo+5),f,b
	rlcf	low(?___fttoo+6),f,b
	rlcf	low(?___fttoo+7),f,b
	decfsz	low(___fttoo@n),f,b
	bra	___fttoo_leftloop
	bra	___fttoo_sign
___fttoo_right:
	sublw	0
	movwf	low(___fttoo@n),b
___fttoo_rightbytes:
	movlw	8
	subwf	low(___fttoo@n),w,b
	bnc	___fttoo_rightbits
	movwf	low(___fttoo@n),b
	movf	low(?___fttoo+1),w,b
	movwf	low(?___fttoo+0),b
	clrf	low(?___fttoo+1),b
	bra	___fttoo_rightbytes
___fttoo_rightbits:
	tstfsz	low(___fttoo@n),b
	bra	___fttoo_rightloop
	bra	___fttoo_sign
___fttoo_rightloop:
	bcf	0FD8h,0,c
	rrcf	low(?___fttoo+1),f,b
	rrcf	low(?___fttoo+0),f,b
	decfsz	low(___fttoo@n),f,b
	bra	___fttoo_rightloop
___fttoo_sign:
	btfss	low(___fttoo@s),7,b
	return
	comf	low(?___fttoo+0),f,b
	comf	low(?___fttoo+1),f,b
	comf	low(?___fttoo+2),f,b
	comf	low(?___fttoo+3),f,b
	comf	low(?___fttoo+4),f,b
	comf	low(?___fttoo+5),f,b
	comf	low(?___fttoo+6),f,b
	comf	low(?___fttoo+7),f,b
	incf	low(?___fttoo+0),f,b
	movlw	0
	addwfc	low(?___fttoo+1),f,b
	addwfc	low(?___fttoo+2),f,b
	addwfc	low(?___fttoo+3),f,b
	addwfc	low(?___fttoo+4),f,b
	addwfc	low(?___fttoo+5),f,b
	addwfc	low(?___fttoo+6),f,b
	addwfc	low(?___fttoo+7),f,b
	return
___fttoo_big:
	clrf	low(?___fttoo+0),b
	clrf	low(?___fttoo+1),b
	clrf	low(?___fttoo+2),b
	clrf	low(?___fttoo+3),b
	clrf	low(?___fttoo+4),b
	clrf	low(?___fttoo+5),b
	clrf	low(?___fttoo+6),b
	movlw	80h
	movwf	low(?___fttoo+7),b
	return
___fttoo_zero:
	clrf	low(?___fttoo+0),b
	clrf	low(?___fttoo+1),b
	clrf	low(?___fttoo+2),b
	clrf	low(?___fttoo+3),b
	clrf	low(?___fttoo+4),b
	clrf	low(?___fttoo+5),b
	clrf	low(?___fttoo+6),b
	clrf	low(?___fttoo+7),b
	return
