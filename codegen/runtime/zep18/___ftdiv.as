; scratch: el:1 eh:1 ea:1 sg:1 q:3 x:3 n:1
; calls: none
; 24-bit a / b, rounded to nearest, halves away from zero. An exponent
; field of 0 reads as zero; a divisor of zero gives infinity of the
; quotient's sign; a result below the smallest normal is +0, one beyond the
; largest is infinity.
	movlb	high(?___ftdiv)
	movf	low(___ftdiv@a+2),w,b
	xorwf	low(___ftdiv@b+2),w,b
	movwf	low(___ftdiv@sg),b
	rlcf	low(___ftdiv@b+1),w,b
	rlcf	low(___ftdiv@b+2),w,b
	bz	___ftdiv_inf
	movwf	low(___ftdiv@el),b
	rlcf	low(___ftdiv@a+1),w,b
	rlcf	low(___ftdiv@a+2),w,b
	bz	___ftdiv_zero
	movwf	low(___ftdiv@ea),b
	; e = ea - eb + 127
	movf	low(___ftdiv@el),w,b
	clrf	low(___ftdiv@eh),b
	subwf	low(___ftdiv@ea),w,b
	movwf	low(___ftdiv@el),b
	btfss	0FD8h,0,c
	setf	low(___ftdiv@eh),b
	movlw	127
	addwf	low(___ftdiv@el),f,b
	movlw	0
	addwfc	low(___ftdiv@eh),f,b
	bsf	low(___ftdiv@a+1),7,b
	bsf	low(___ftdiv@b+1),7,b
	movf	low(___ftdiv@a+0),w,b
	movwf	low(___ftdiv@x+0),b
	movf	low(___ftdiv@a+1),w,b
	movwf	low(___ftdiv@x+1),b
	clrf	low(___ftdiv@x+2),b
	; a smaller mantissa than b's doubles, so that the quotient is in [1, 2)
	movf	low(___ftdiv@b+0),w,b
	subwf	low(___ftdiv@x+0),w,b
	movf	low(___ftdiv@b+1),w,b
	subwfb	low(___ftdiv@x+1),w,b
	bc	___ftdiv_ge
	bcf	0FD8h,0,c
	rlcf	low(___ftdiv@x+0),f,b
	rlcf	low(___ftdiv@x+1),f,b
	rlcf	low(___ftdiv@x+2),f,b
	movlw	1
	subwf	low(___ftdiv@el),f,b
	movlw	0
	subwfb	low(___ftdiv@eh),f,b
___ftdiv_ge:
	; 17 quotient bits: the mantissa and the half bit
	movlw	17
	movwf	low(___ftdiv@n),b
___ftdiv_loop:
	movf	low(___ftdiv@b+0),w,b
	subwf	low(___ftdiv@x+0),f,b
	movf	low(___ftdiv@b+1),w,b
	subwfb	low(___ftdiv@x+1),f,b
	movlw	0
	subwfb	low(___ftdiv@x+2),f,b
	bc	___ftdiv_bit
	movf	low(___ftdiv@b+0),w,b
	addwf	low(___ftdiv@x+0),f,b
	movf	low(___ftdiv@b+1),w,b
	addwfc	low(___ftdiv@x+1),f,b
	movlw	0
	addwfc	low(___ftdiv@x+2),f,b
	bcf	0FD8h,0,c
___ftdiv_bit:
	rlcf	low(___ftdiv@q+0),f,b
	rlcf	low(___ftdiv@q+1),f,b
	rlcf	low(___ftdiv@q+2),f,b
	bcf	0FD8h,0,c
	rlcf	low(___ftdiv@x+0),f,b
	rlcf	low(___ftdiv@x+1),f,b
	rlcf	low(___ftdiv@x+2),f,b
	decfsz	low(___ftdiv@n),f,b
	bra	___ftdiv_loop
	rrcf	low(___ftdiv@q+2),f,b
	rrcf	low(___ftdiv@q+1),f,b
	rrcf	low(___ftdiv@q+0),f,b
	bnc	___ftdiv_pack
	incf	low(___ftdiv@q+0),f,b
	movlw	0
	addwfc	low(___ftdiv@q+1),f,b
	bnc	___ftdiv_pack
	bsf	low(___ftdiv@q+1),7,b
	incf	low(___ftdiv@el),f,b
	movlw	0
	addwfc	low(___ftdiv@eh),f,b
___ftdiv_pack:
	; the exponent e = eh:el must lie in 1..254
	btfsc	low(___ftdiv@eh),7,b
	bra	___ftdiv_zero
	movf	low(___ftdiv@eh),w,b
	bnz	___ftdiv_inf
	movf	low(___ftdiv@el),w,b
	bz	___ftdiv_zero
	incf	low(___ftdiv@el),w,b
	bz	___ftdiv_inf
	movf	low(___ftdiv@q+0),w,b
	movwf	low(?___ftdiv+0),b
	bcf	low(___ftdiv@q+1),7,b
	bcf	0FD8h,0,c
	rrcf	low(___ftdiv@el),w,b
	movwf	low(?___ftdiv+2),b
	btfsc	0FD8h,0,c
	bsf	low(___ftdiv@q+1),7,b
	movf	low(___ftdiv@q+1),w,b
	movwf	low(?___ftdiv+1),b
	movf	low(___ftdiv@sg),w,b
	andlw	80h
	iorwf	low(?___ftdiv+2),f,b
	return
___ftdiv_inf:
	clrf	low(?___ftdiv+0),b
	movlw	80h
	movwf	low(?___ftdiv+1),b
	movf	low(___ftdiv@sg),w,b
	andlw	80h
	iorlw	7Fh
	movwf	low(?___ftdiv+2),b
	return
___ftdiv_zero:
	clrf	low(?___ftdiv+0),b
	clrf	low(?___ftdiv+1),b
	clrf	low(?___ftdiv+2),b
	return
