; scratch: el:1 eh:1 ea:1 sg:1 q:4 x:4 n:1
; calls: none
; IEEE single a / b, rounded to nearest-even. An exponent field of 0 reads
; as zero; a divisor of zero gives infinity of the quotient's sign; a result
; below the smallest normal is +0, one beyond the largest is infinity.
	movlb	high(___fldiv@a)
	movf	(___fldiv@a+3)&0ffh,w,b
	xorwf	(___fldiv@b+3)&0ffh,w,b
	movwf	(___fldiv@sg)&0ffh,b
	rlcf	(___fldiv@b+2)&0ffh,w,b
	rlcf	(___fldiv@b+3)&0ffh,w,b
	bz	___fldiv_inf
	movwf	(___fldiv@el)&0ffh,b
	rlcf	(___fldiv@a+2)&0ffh,w,b
	rlcf	(___fldiv@a+3)&0ffh,w,b
	bz	___fldiv_zero
	movwf	(___fldiv@ea)&0ffh,b
	; e = ea - eb + 127
	movf	(___fldiv@el)&0ffh,w,b
	clrf	(___fldiv@eh)&0ffh,b
	subwf	(___fldiv@ea)&0ffh,w,b
	movwf	(___fldiv@el)&0ffh,b
	btfss	0FD8h,0,c
	setf	(___fldiv@eh)&0ffh,b
	movlw	127
	addwf	(___fldiv@el)&0ffh,f,b
	movlw	0
	addwfc	(___fldiv@eh)&0ffh,f,b
	bsf	(___fldiv@a+2)&0ffh,7,b
	bsf	(___fldiv@b+2)&0ffh,7,b
	movf	(___fldiv@a+0)&0ffh,w,b
	movwf	(___fldiv@x+0)&0ffh,b
	movf	(___fldiv@a+1)&0ffh,w,b
	movwf	(___fldiv@x+1)&0ffh,b
	movf	(___fldiv@a+2)&0ffh,w,b
	movwf	(___fldiv@x+2)&0ffh,b
	clrf	(___fldiv@x+3)&0ffh,b
	; a smaller mantissa than b's doubles, so that the quotient is in [1, 2)
	movf	(___fldiv@b+0)&0ffh,w,b
	subwf	(___fldiv@x+0)&0ffh,w,b
	movf	(___fldiv@b+1)&0ffh,w,b
	subwfb	(___fldiv@x+1)&0ffh,w,b
	movf	(___fldiv@b+2)&0ffh,w,b
	subwfb	(___fldiv@x+2)&0ffh,w,b
	bc	___fldiv_ge
	bcf	0FD8h,0,c
	rlcf	(___fldiv@x+0)&0ffh,f,b
	rlcf	(___fldiv@x+1)&0ffh,f,b
	rlcf	(___fldiv@x+2)&0ffh,f,b
	rlcf	(___fldiv@x+3)&0ffh,f,b
	movlw	1
	subwf	(___fldiv@el)&0ffh,f,b
	movlw	0
	subwfb	(___fldiv@eh)&0ffh,f,b
___fldiv_ge:
	; 25 quotient bits: the mantissa and the guard bit
	movlw	25
	movwf	(___fldiv@n)&0ffh,b
___fldiv_loop:
	movf	(___fldiv@b+0)&0ffh,w,b
	subwf	(___fldiv@x+0)&0ffh,f,b
	movf	(___fldiv@b+1)&0ffh,w,b
	subwfb	(___fldiv@x+1)&0ffh,f,b
	movf	(___fldiv@b+2)&0ffh,w,b
	subwfb	(___fldiv@x+2)&0ffh,f,b
	movlw	0
	subwfb	(___fldiv@x+3)&0ffh,f,b
	bc	___fldiv_bit
	movf	(___fldiv@b+0)&0ffh,w,b
	addwf	(___fldiv@x+0)&0ffh,f,b
	movf	(___fldiv@b+1)&0ffh,w,b
	addwfc	(___fldiv@x+1)&0ffh,f,b
	movf	(___fldiv@b+2)&0ffh,w,b
	addwfc	(___fldiv@x+2)&0ffh,f,b
	movlw	0
	addwfc	(___fldiv@x+3)&0ffh,f,b
	bcf	0FD8h,0,c
___fldiv_bit:
	rlcf	(___fldiv@q+0)&0ffh,f,b
	rlcf	(___fldiv@q+1)&0ffh,f,b
	rlcf	(___fldiv@q+2)&0ffh,f,b
	rlcf	(___fldiv@q+3)&0ffh,f,b
	bcf	0FD8h,0,c
	rlcf	(___fldiv@x+0)&0ffh,f,b
	rlcf	(___fldiv@x+1)&0ffh,f,b
	rlcf	(___fldiv@x+2)&0ffh,f,b
	rlcf	(___fldiv@x+3)&0ffh,f,b
	decfsz	(___fldiv@n)&0ffh,f,b
	bra	___fldiv_loop
	rrcf	(___fldiv@q+3)&0ffh,f,b
	rrcf	(___fldiv@q+2)&0ffh,f,b
	rrcf	(___fldiv@q+1)&0ffh,f,b
	rrcf	(___fldiv@q+0)&0ffh,f,b
	bnc	___fldiv_pack
	; the guard bit is set: up unless a tie with an even mantissa
	movf	(___fldiv@x+0)&0ffh,w,b
	iorwf	(___fldiv@x+1)&0ffh,w,b
	iorwf	(___fldiv@x+2)&0ffh,w,b
	iorwf	(___fldiv@x+3)&0ffh,w,b
	bnz	___fldiv_up
	btfss	(___fldiv@q+0)&0ffh,0,b
	bra	___fldiv_pack
___fldiv_up:
	incf	(___fldiv@q+0)&0ffh,f,b
	movlw	0
	addwfc	(___fldiv@q+1)&0ffh,f,b
	addwfc	(___fldiv@q+2)&0ffh,f,b
	bnc	___fldiv_pack
	bsf	(___fldiv@q+2)&0ffh,7,b
	incf	(___fldiv@el)&0ffh,f,b
	movlw	0
	addwfc	(___fldiv@eh)&0ffh,f,b
___fldiv_pack:
	; the exponent e = eh:el must lie in 1..254
	btfsc	(___fldiv@eh)&0ffh,7,b
	bra	___fldiv_zero
	movf	(___fldiv@eh)&0ffh,w,b
	bnz	___fldiv_inf
	movf	(___fldiv@el)&0ffh,w,b
	bz	___fldiv_zero
	incf	(___fldiv@el)&0ffh,w,b
	bz	___fldiv_inf
	movf	(___fldiv@q+0)&0ffh,w,b
	movwf	(?___fldiv+0)&0ffh,b
	movf	(___fldiv@q+1)&0ffh,w,b
	movwf	(?___fldiv+1)&0ffh,b
	bcf	(___fldiv@q+2)&0ffh,7,b
	bcf	0FD8h,0,c
	rrcf	(___fldiv@el)&0ffh,w,b
	movwf	(?___fldiv+3)&0ffh,b
	btfsc	0FD8h,0,c
	bsf	(___fldiv@q+2)&0ffh,7,b
	movf	(___fldiv@q+2)&0ffh,w,b
	movwf	(?___fldiv+2)&0ffh,b
	movf	(___fldiv@sg)&0ffh,w,b
	andlw	80h
	iorwf	(?___fldiv+3)&0ffh,f,b
	return
___fldiv_inf:
	clrf	(?___fldiv+0)&0ffh,b
	clrf	(?___fldiv+1)&0ffh,b
	movlw	80h
	movwf	(?___fldiv+2)&0ffh,b
	movf	(___fldiv@sg)&0ffh,w,b
	andlw	80h
	iorlw	7Fh
	movwf	(?___fldiv+3)&0ffh,b
	return
___fldiv_zero:
	clrf	(?___fldiv+0)&0ffh,b
	clrf	(?___fldiv+1)&0ffh,b
	clrf	(?___fldiv+2)&0ffh,b
	clrf	(?___fldiv+3)&0ffh,b
	return
