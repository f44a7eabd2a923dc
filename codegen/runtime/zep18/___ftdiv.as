; scratch: el:1 eh:1 ea:1 sg:1 q:3 x:3 n:1
; calls: none
; 24-bit a / b, rounded to nearest, halves away from zero. An exponent
; field of 0 reads as zero; a divisor of zero gives infinity of the
; quotient's sign; a result below the smallest normal is +0, one beyond the
; largest is infinity.
	movlb	high(___ftdiv@a)
	movf	(___ftdiv@a+2)&0ffh,w,b
	xorwf	(___ftdiv@b+2)&0ffh,w,b
	movwf	(___ftdiv@sg)&0ffh,b
	rlcf	(___ftdiv@b+1)&0ffh,w,b
	rlcf	(___ftdiv@b+2)&0ffh,w,b
	bz	___ftdiv_inf
	movwf	(___ftdiv@el)&0ffh,b
	rlcf	(___ftdiv@a+1)&0ffh,w,b
	rlcf	(___ftdiv@a+2)&0ffh,w,b
	bz	___ftdiv_zero
	movwf	(___ftdiv@ea)&0ffh,b
	; e = ea - eb + 127
	movf	(___ftdiv@el)&0ffh,w,b
	clrf	(___ftdiv@eh)&0ffh,b
	subwf	(___ftdiv@ea)&0ffh,w,b
	movwf	(___ftdiv@el)&0ffh,b
	btfss	0FD8h,0,c
	setf	(___ftdiv@eh)&0ffh,b
	movlw	127
	addwf	(___ftdiv@el)&0ffh,f,b
	movlw	0
	addwfc	(___ftdiv@eh)&0ffh,f,b
	bsf	(___ftdiv@a+1)&0ffh,7,b
	bsf	(___ftdiv@b+1)&0ffh,7,b
	movf	(___ftdiv@a+0)&0ffh,w,b
	movwf	(___ftdiv@x+0)&0ffh,b
	movf	(___ftdiv@a+1)&0ffh,w,b
	movwf	(___ftdiv@x+1)&0ffh,b
	clrf	(___ftdiv@x+2)&0ffh,b
	; a smaller mantissa than b's doubles, so that the quotient is in [1, 2)
	movf	(___ftdiv@b+0)&0ffh,w,b
	subwf	(___ftdiv@x+0)&0ffh,w,b
	movf	(___ftdiv@b+1)&0ffh,w,b
	subwfb	(___ftdiv@x+1)&0ffh,w,b
	bc	___ftdiv_ge
	bcf	0FD8h,0,c
	rlcf	(___ftdiv@x+0)&0ffh,f,b
	rlcf	(___ftdiv@x+1)&0ffh,f,b
	rlcf	(___ftdiv@x+2)&0ffh,f,b
	movlw	1
	subwf	(___ftdiv@el)&0ffh,f,b
	movlw	0
	subwfb	(___ftdiv@eh)&0ffh,f,b
___ftdiv_ge:
	; 17 quotient bits: the mantissa and the half bit
	movlw	17
	movwf	(___ftdiv@n)&0ffh,b
___ftdiv_loop:
	movf	(___ftdiv@b+0)&0ffh,w,b
	subwf	(___ftdiv@x+0)&0ffh,f,b
	movf	(___ftdiv@b+1)&0ffh,w,b
	subwfb	(___ftdiv@x+1)&0ffh,f,b
	movlw	0
	subwfb	(___ftdiv@x+2)&0ffh,f,b
	bc	___ftdiv_bit
	movf	(___ftdiv@b+0)&0ffh,w,b
	addwf	(___ftdiv@x+0)&0ffh,f,b
	movf	(___ftdiv@b+1)&0ffh,w,b
	addwfc	(___ftdiv@x+1)&0ffh,f,b
	movlw	0
	addwfc	(___ftdiv@x+2)&0ffh,f,b
	bcf	0FD8h,0,c
___ftdiv_bit:
	rlcf	(___ftdiv@q+0)&0ffh,f,b
	rlcf	(___ftdiv@q+1)&0ffh,f,b
	rlcf	(___ftdiv@q+2)&0ffh,f,b
	bcf	0FD8h,0,c
	rlcf	(___ftdiv@x+0)&0ffh,f,b
	rlcf	(___ftdiv@x+1)&0ffh,f,b
	rlcf	(___ftdiv@x+2)&0ffh,f,b
	decfsz	(___ftdiv@n)&0ffh,f,b
	bra	___ftdiv_loop
	rrcf	(___ftdiv@q+2)&0ffh,f,b
	rrcf	(___ftdiv@q+1)&0ffh,f,b
	rrcf	(___ftdiv@q+0)&0ffh,f,b
	bnc	___ftdiv_pack
	incf	(___ftdiv@q+0)&0ffh,f,b
	movlw	0
	addwfc	(___ftdiv@q+1)&0ffh,f,b
	bnc	___ftdiv_pack
	bsf	(___ftdiv@q+1)&0ffh,7,b
	incf	(___ftdiv@el)&0ffh,f,b
	movlw	0
	addwfc	(___ftdiv@eh)&0ffh,f,b
___ftdiv_pack:
	; the exponent e = eh:el must lie in 1..254
	btfsc	(___ftdiv@eh)&0ffh,7,b
	bra	___ftdiv_zero
	movf	(___ftdiv@eh)&0ffh,w,b
	bnz	___ftdiv_inf
	movf	(___ftdiv@el)&0ffh,w,b
	bz	___ftdiv_zero
	incf	(___ftdiv@el)&0ffh,w,b
	bz	___ftdiv_inf
	movf	(___ftdiv@q+0)&0ffh,w,b
	movwf	(?___ftdiv+0)&0ffh,b
	bcf	(___ftdiv@q+1)&0ffh,7,b
	bcf	0FD8h,0,c
	rrcf	(___ftdiv@el)&0ffh,w,b
	movwf	(?___ftdiv+2)&0ffh,b
	btfsc	0FD8h,0,c
	bsf	(___ftdiv@q+1)&0ffh,7,b
	movf	(___ftdiv@q+1)&0ffh,w,b
	movwf	(?___ftdiv+1)&0ffh,b
	movf	(___ftdiv@sg)&0ffh,w,b
	andlw	80h
	iorwf	(?___ftdiv+2)&0ffh,f,b
	return
___ftdiv_inf:
	clrf	(?___ftdiv+0)&0ffh,b
	movlw	80h
	movwf	(?___ftdiv+1)&0ffh,b
	movf	(___ftdiv@sg)&0ffh,w,b
	andlw	80h
	iorlw	7Fh
	movwf	(?___ftdiv+2)&0ffh,b
	return
___ftdiv_zero:
	clrf	(?___ftdiv+0)&0ffh,b
	clrf	(?___ftdiv+1)&0ffh,b
	clrf	(?___ftdiv+2)&0ffh,b
	return
