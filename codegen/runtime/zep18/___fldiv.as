; scratch: el:1 eh:1 ea:1 sg:1 q:4 x:4 n:1
; calls: none
; IEEE single a / b, rounded to nearest-even. An exponent field of 0 reads
; as zero; a divisor of zero gives infinity of the quotient's sign; a result
; below the smallest normal is +0, one beyond the largest is infinity.
	movlb	high(?___fldiv)
	movf	low(___fldiv@a+3),w,b
	xorwf	low(___fldiv@b+3),w,b
	movwf	low(___fldiv@sg),b
	rlcf	low(___fldiv@b+2),w,b
	rlcf	low(___fldiv@b+3),w,b
	bz	___fldiv_inf
	movwf	low(___fldiv@el),b
	rlcf	low(___fldiv@a+2),w,b
	rlcf	low(___fldiv@a+3),w,b
	bz	___fldiv_zero
	movwf	low(___fldiv@ea),b
	; e = ea - eb + 127
	movf	low(___fldiv@el),w,b
	clrf	low(___fldiv@eh),b
	subwf	low(___fldiv@ea),w,b
	movwf	low(___fldiv@el),b
	btfss	0FD8h,0,c
	setf	low(___fldiv@eh),b
	movlw	127
	addwf	low(___fldiv@el),f,b
	movlw	0
	addwfc	low(___fldiv@eh),f,b
	bsf	low(___fldiv@a+2),7,b
	bsf	low(___fldiv@b+2),7,b
	movf	low(___fldiv@a+0),w,b
	movwf	low(___fldiv@x+0),b
	movf	low(___fldiv@a+1),w,b
	movwf	low(___fldiv@x+1),b
	movf	low(___fldiv@a+2),w,b
	movwf	low(___fldiv@x+2),b
	clrf	low(___fldiv@x+3),b
	; a smaller mantissa than b's doubles, so that the quotient is in [1, 2)
	movf	low(___fldiv@b+0),w,b
	subwf	low(___fldiv@x+0),w,b
	movf	low(___fldiv@b+1),w,b
	subwfb	low(___fldiv@x+1),w,b
	movf	low(___fldiv@b+2),w,b
	subwfb	low(___fldiv@x+2),w,b
	bc	___fldiv_ge
	bcf	0FD8h,0,c
	rlcf	low(___fldiv@x+0),f,b
	rlcf	low(___fldiv@x+1),f,b
	rlcf	low(___fldiv@x+2),f,b
	rlcf	low(___fldiv@x+3),f,b
	movlw	1
	subwf	low(___fldiv@el),f,b
	movlw	0
	subwfb	low(___fldiv@eh),f,b
___fldiv_ge:
	; 25 quotient bits: the mantissa and the guard bit
	movlw	25
	movwf	low(___fldiv@n),b
___fldiv_loop:
	movf	low(___fldiv@b+0),w,b
	subwf	low(___fldiv@x+0),f,b
	movf	low(___fldiv@b+1),w,b
	subwfb	low(___fldiv@x+1),f,b
	movf	low(___fldiv@b+2),w,b
	subwfb	low(___fldiv@x+2),f,b
	movlw	0
	subwfb	low(___fldiv@x+3),f,b
	bc	___fldiv_bit
	movf	low(___fldiv@b+0),w,b
	addwf	low(___fldiv@x+0),f,b
	movf	low(___fldiv@b+1),w,b
	addwfc	low(___fldiv@x+1),f,b
	movf	low(___fldiv@b+2),w,b
	addwfc	low(___fldiv@x+2),f,b
	movlw	0
	addwfc	low(___fldiv@x+3),f,b
	bcf	0FD8h,0,c
___fldiv_bit:
	rlcf	low(___fldiv@q+0),f,b
	rlcf	low(___fldiv@q+1),f,b
	rlcf	low(___fldiv@q+2),f,b
	rlcf	low(___fldiv@q+3),f,b
	bcf	0FD8h,0,c
	rlcf	low(___fldiv@x+0),f,b
	rlcf	low(___fldiv@x+1),f,b
	rlcf	low(___fldiv@x+2),f,b
	rlcf	low(___fldiv@x+3),f,b
	decfsz	low(___fldiv@n),f,b
	bra	___fldiv_loop
	rrcf	low(___fldiv@q+3),f,b
	rrcf	low(___fldiv@q+2),f,b
	rrcf	low(___fldiv@q+1),f,b
	rrcf	low(___fldiv@q+0),f,b
	bnc	___fldiv_pack
	; the guard bit is set: up unless a tie with an even mantissa
	movf	low(___fldiv@x+0),w,b
	iorwf	low(___fldiv@x+1),w,b
	iorwf	low(___fldiv@x+2),w,b
	iorwf	low(___fldiv@x+3),w,b
	bnz	___fldiv_up
	btfss	low(___fldiv@q+0),0,b
	bra	___fldiv_pack
___fldiv_up:
	incf	low(___fldiv@q+0),f,b
	movlw	0
	addwfc	low(___fldiv@q+1),f,b
	addwfc	low(___fldiv@q+2),f,b
	bnc	___fldiv_pack
	bsf	low(___fldiv@q+2),7,b
	incf	low(___fldiv@el),f,b
	movlw	0
	addwfc	low(___fldiv@eh),f,b
___fldiv_pack:
	; the exponent e = eh:el must lie in 1..254
	btfsc	low(___fldiv@eh),7,b
	bra	___fldiv_zero
	movf	low(___fldiv@eh),w,b
	bnz	___fldiv_inf
	movf	low(___fldiv@el),w,b
	bz	___fldiv_zero
	incf	low(___fldiv@el),w,b
	bz	___fldiv_inf
	movf	low(___fldiv@q+0),w,b
	movwf	low(?___fldiv+0),b
	movf	low(___fldiv@q+1),w,b
	movwf	low(?___fldiv+1),b
	bcf	low(___fldiv@q+2),7,b
	bcf	0FD8h,0,c
	rrcf	low(___fldiv@el),w,b
	movwf	low(?___fldiv+3),b
	btfsc	0FD8h,0,c
	bsf	low(___fldiv@q+2),7,b
	movf	low(___fldiv@q+2),w,b
	movwf	low(?___fldiv+2),b
	movf	low(___fldiv@sg),w,b
	andlw	80h
	iorwf	low(?___fldiv+3),f,b
	return
___fldiv_inf:
	clrf	low(?___fldiv+0),b
	clrf	low(?___fldiv+1),b
	movlw	80h
	movwf	low(?___fldiv+2),b
	movf	low(___fldiv@sg),w,b
	andlw	80h
	iorlw	7Fh
	movwf	low(?___fldiv+3),b
	return
___fldiv_zero:
	clrf	low(?___fldiv+0),b
	clrf	low(?___fldiv+1),b
	clrf	low(?___fldiv+2),b
	clrf	low(?___fldiv+3),b
	return
