; scratch: e:1
; calls: none
; The unsigned long a as a 24-bit float, rounded to nearest, halves up.
	movlb	high(?___lltoft)
	movf	low(___lltoft@a+0),w,b
	iorwf	low(___lltoft@a+1),w,b
	iorwf	low(___lltoft@a+2),w,b
	iorwf	low(___lltoft@a+3),w,b
	bz	___lltoft_zero
	movlw	158
	movwf	low(___lltoft@e),b
___lltoft_bytes:
	tstfsz	low(___lltoft@a+3),b
	bra	___lltoft_bits
	movf	low(___lltoft@a+2),w,b
	movwf	low(___lltoft@a+3),b
	movf	low(___lltoft@a+1),w,b
	movwf	low(___lltoft@a+2),b
	movf	low(___lltoft@a+0),w,b
	movwf	low(___lltoft@a+1),b
	clrf	low(___lltoft@a+0),b
	movlw	8
	subwf	low(___lltoft@e),f,b
	bra	___lltoft_bytes
___lltoft_bits:
	btfsc	low(___lltoft@a+3),7,b
	bra	___lltoft_round
	bcf	0FD8h,0,c
	rlcf	low(___lltoft@a+0),f,b
	rlcf	low(___lltoft@a+1),f,b
	rlcf	low(___lltoft@a+2),f,b
	rlcf	low(___lltoft@a+3),f,b
	decf	low(___lltoft@e),f,b
	bra	___lltoft_bits
___lltoft_round:
	btfss	low(___lltoft@a+1),7,b
	bra	___lltoft_pack
	incf	low(___lltoft@a+2),f,b
	movlw	0
	addwfc	low(___lltoft@a+3),f,b
	bnc	___lltoft_pack
	bsf	low(___lltoft@a+3),7,b
	incf	low(___lltoft@e),f,b
___lltoft_pack:
	movf	low(___lltoft@a+2),w,b
	movwf	low(?___lltoft+0),b
	bcf	low(___lltoft@a+3),7,b
	bcf	0FD8h,0,c
	rrcf	low(___lltoft@e),w,b
	movwf	low(?___lltoft+2),b
	btfsc	0FD8h,0,c
	bsf	low(___lltoft@a+3),7,b
	movf	low(___lltoft@a+3),w,b
	movwf	low(?___lltoft+1),b
	return
___lltoft_zero:
	clrf	low(?___lltoft+0),b
	clrf	low(?___lltoft+1),b
	clrf	low(?___lltoft+2),b
	return
