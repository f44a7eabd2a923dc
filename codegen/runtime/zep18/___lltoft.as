; scratch: e:1
; calls: none
; The unsigned long a as a 24-bit float, rounded to nearest, halves up.
	movlb	high(___lltoft@a)
	movf	(___lltoft@a+0)&0ffh,w,b
	iorwf	(___lltoft@a+1)&0ffh,w,b
	iorwf	(___lltoft@a+2)&0ffh,w,b
	iorwf	(___lltoft@a+3)&0ffh,w,b
	bz	___lltoft_zero
	movlw	158
	movwf	(___lltoft@e)&0ffh,b
___lltoft_bytes:
	tstfsz	(___lltoft@a+3)&0ffh,b
	bra	___lltoft_bits
	movf	(___lltoft@a+2)&0ffh,w,b
	movwf	(___lltoft@a+3)&0ffh,b
	movf	(___lltoft@a+1)&0ffh,w,b
	movwf	(___lltoft@a+2)&0ffh,b
	movf	(___lltoft@a+0)&0ffh,w,b
	movwf	(___lltoft@a+1)&0ffh,b
	clrf	(___lltoft@a+0)&0ffh,b
	movlw	8
	subwf	(___lltoft@e)&0ffh,f,b
	bra	___lltoft_bytes
___lltoft_bits:
	btfsc	(___lltoft@a+3)&0ffh,7,b
	bra	___lltoft_round
	bcf	0FD8h,0,c
	rlcf	(___lltoft@a+0)&0ffh,f,b
	rlcf	(___lltoft@a+1)&0ffh,f,b
	rlcf	(___lltoft@a+2)&0ffh,f,b
	rlcf	(___lltoft@a+3)&0ffh,f,b
	decf	(___lltoft@e)&0ffh,f,b
	bra	___lltoft_bits
___lltoft_round:
	btfss	(___lltoft@a+1)&0ffh,7,b
	bra	___lltoft_pack
	incf	(___lltoft@a+2)&0ffh,f,b
	movlw	0
	addwfc	(___lltoft@a+3)&0ffh,f,b
	bnc	___lltoft_pack
	bsf	(___lltoft@a+3)&0ffh,7,b
	incf	(___lltoft@e)&0ffh,f,b
___lltoft_pack:
	movf	(___lltoft@a+2)&0ffh,w,b
	movwf	(?___lltoft+0)&0ffh,b
	bcf	(___lltoft@a+3)&0ffh,7,b
	bcf	0FD8h,0,c
	rrcf	(___lltoft@e)&0ffh,w,b
	movwf	(?___lltoft+2)&0ffh,b
	btfsc	0FD8h,0,c
	bsf	(___lltoft@a+3)&0ffh,7,b
	movf	(___lltoft@a+3)&0ffh,w,b
	movwf	(?___lltoft+1)&0ffh,b
	return
___lltoft_zero:
	clrf	(?___lltoft+0)&0ffh,b
	clrf	(?___lltoft+1)&0ffh,b
	clrf	(?___lltoft+2)&0ffh,b
	return
