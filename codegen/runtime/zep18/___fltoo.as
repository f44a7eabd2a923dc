; scratch: e:1 n:1 s:1
; calls: none
; The 32-bit float a as a 64-bit integer, truncated toward zero: a
; positive value below 2^64 gives its unsigned bits, a negative one
; above -2^63 its two's complement, anything beyond 0x8000000000000000.
	movlb	high(?___fltoo)
	movf	low(___fltoo@a+3),w,b
	movwf	low(___fltoo@s),b
	rlcf	low(___fltoo@a+2),w,b
	rlcf	low(___fltoo@a+3),w,b
	movwf	low(___fltoo@e),b
	movlw	127
	subwf	low(___fltoo@e),w,b
	bnc	___fltoo_zero
	movlw	191
	subwf	low(___fltoo@e),w,b
	bc	___fltoo_big
	; a magnitude of 2^63 or more is out of range below zero
	btfss	low(___fltoo@s),7,b
	bra	___fltoo_inrange
	movlw	190
	subwf	low(___fltoo@e),w,b
	bc	___fltoo_big
___fltoo_inrange:
	; the mantissa in place, its leading bit made explicit
	bsf	low(___fltoo@a+2),7,b
	clrf	low(?___fltoo+3),b
	clrf	low(?___fltoo+4),b
	clrf	low(?___fltoo+5),b
	clrf	low(?___fltoo+6),b
	clrf	low(?___fltoo+7),b
	movlw	150
	subwf	low(___fltoo@e),w,b
	bnc	___fltoo_right
	movwf	low(___fltoo@n),b
	bz	___fltoo_sign
___fltoo_leftbytes:
	movlw	8
	subwf	low(___fltoo@n),w,b
	bnc	___fltoo_leftbits
	movwf	low(___fltoo@n),b
	movf	low(?___fltoo+6),w,b
	movwf	low(?___fltoo+7),b
	movf	low(?___fltoo+5),w,b
	movwf	low(?___fltoo+6),b
	movf	low(?___fltoo+4),w,b
	movwf	low(?___fltoo+5),b
	movf	low(?___fltoo+3),w,b
	movwf	low(?___fltoo+4),b
	movf	low(?___fltoo+2),w,b
	movwf	low(?___fltoo+3),b
	movf	low(?___fltoo+1),w,b
	movwf	low(?___fltoo+2),b
	movf	low(?___fltoo+0),w,b
	movwf	low(?___fltoo+1),b
	clrf	low(?___fltoo+0),b
	bra	___fltoo_leftbytes
___fltoo_leftbits:
	tstfsz	low(___fltoo@n),b
	bra	___fltoo_leftloop
	bra	___fltoo_sign
___fltoo_leftloop:
	bcf	0FD8h,0,c
	rlcf	low(?___fltoo+0),f,b
	rlcf	low(?___fltoo+1),f,b
	rlcf	low(?___fltoo+2),f,b
	rlcf	low(?___fltoo+3),f,b
	rlcf	low(?___fltoo+4),f,b
	rlcf	low(?___fltoo+5),f,b
	rlcf	low(?___fltoo+6),f,b
	rlcf	low(?___fltoo+7),f,b
	decfsz	low(___fltoo@n),f,b
	bra	___fltoo_leftloop
	bra	___fltoo_sign
___fltoo_right:
	sublw	0
	movwf	low(___fltoo@n),b
___fltoo_rightbytes:
	movlw	8
	subwf	low(___fltoo@n),w,b
	bnc	___fltoo_rightbits
	movwf	low(___fltoo@n),b
	movf	low(?___fltoo+1),w,b
	movwf	low(?___fltoo+0),b
	movf	low(?___fltoo+2),w,b
	movwf	low(?___fltoo+1),b
	clrf	low(?___fltoo+2),b
	bra	___fltoo_rightbytes
___fltoo_rightbits:
	tstfsz	low(___fltoo@n),b
	bra	___fltoo_rightloop
	bra	___fltoo_sign
___fltoo_rightloop:
	bcf	0FD8h,0,c
	rrcf	low(?___fltoo+2),f,b
	rrcf	low(?___fltoo+1),f,b
	rrcf	low(?___fltoo+0),f,b
	decfsz	low(___fltoo@n),f,b
	bra	___fltoo_rightloop
___fltoo_sign:
	btfss	low(___fltoo@s),7,b
	return
	comf	low(?___fltoo+0),f,b
	comf	low(?___fltoo+1),f,b
	comf	low(?___fltoo+2),f,b
	comf	low(?___fltoo+3),f,b
	comf	low(?___fltoo+4),f,b
	comf	low(?___fltoo+5),f,b
	comf	low(?___fltoo+6),f,b
	comf	low(?___fltoo+7),f,b
	incf	low(?___fltoo+0),f,b
	movlw	0
	addwfc	low(?___fltoo+1),f,b
	addwfc	low(?___fltoo+2),f,b
	addwfc	low(?___fltoo+3),f,b
	addwfc	low(?___fltoo+4),f,b
	addwfc	low(?___fltoo+5),f,b
	addwfc	low(?___fltoo+6),f,b
	addwfc	low(?___fltoo+7),f,b
	return
___fltoo_big:
	clrf	low(?___fltoo+0),b
	clrf	low(?___fltoo+1),b
	clrf	low(?___fltoo+2),b
	clrf	low(?___fltoo+3),b
	clrf	low(?___fltoo+4),b
	clrf	low(?___fltoo+5),b
	clrf	low(?___fltoo+6),b
	movlw	80h
	movwf	low(?___fltoo+7),b
	return
___fltoo_zero:
	clrf	low(?___fltoo+0),b
	clrf	low(?___fltoo+1),b
	clrf	low(?___fltoo+2),b
	clrf	low(?___fltoo+3),b
	clrf	low(?___fltoo+4),b
	clrf	low(?___fltoo+5),b
	clrf	low(?___fltoo+6),b
	clrf	low(?___fltoo+7),b
	return
