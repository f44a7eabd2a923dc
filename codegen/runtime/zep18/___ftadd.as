; scratch: ea:1 eb:1 sg:1 d:1 st:1 ga:1 gb:1
; calls: none
; 24-bit a + b, rounded to nearest, halves away from zero. An exponent field
; of 0 reads as zero; a result below the smallest normal is +0, one beyond
; the largest is infinity; an exponent field of 255 counts as a number.
	movlb	high(___ftadd@a)
	rlcf	(___ftadd@a+1)&0ffh,w,b
	rlcf	(___ftadd@a+2)&0ffh,w,b
	movwf	(___ftadd@ea)&0ffh,b
	rlcf	(___ftadd@b+1)&0ffh,w,b
	rlcf	(___ftadd@b+2)&0ffh,w,b
	movwf	(___ftadd@eb)&0ffh,b
	tstfsz	(___ftadd@ea)&0ffh,b
	bra	___ftadd_anz
	tstfsz	(___ftadd@eb)&0ffh,b
	bra	___ftadd_retb
	bra	___ftadd_zero
___ftadd_anz:
	tstfsz	(___ftadd@eb)&0ffh,b
	bra	___ftadd_both
___ftadd_reta:
	movf	(___ftadd@a+0)&0ffh,w,b
	movwf	(?___ftadd+0)&0ffh,b
	movf	(___ftadd@a+1)&0ffh,w,b
	movwf	(?___ftadd+1)&0ffh,b
	movf	(___ftadd@a+2)&0ffh,w,b
	movwf	(?___ftadd+2)&0ffh,b
	return
___ftadd_retb:
	movf	(___ftadd@b+0)&0ffh,w,b
	movwf	(?___ftadd+0)&0ffh,b
	movf	(___ftadd@b+1)&0ffh,w,b
	movwf	(?___ftadd+1)&0ffh,b
	movf	(___ftadd@b+2)&0ffh,w,b
	movwf	(?___ftadd+2)&0ffh,b
	return
___ftadd_both:
	; the larger magnitude into a
	movf	(___ftadd@b+0)&0ffh,w,b
	subwf	(___ftadd@a+0)&0ffh,w,b
	movf	(___ftadd@b+1)&0ffh,w,b
	subwfb	(___ftadd@a+1)&0ffh,w,b
	movf	(___ftadd@eb)&0ffh,w,b
	subwfb	(___ftadd@ea)&0ffh,w,b
	bc	___ftadd_ordered
	movf	(___ftadd@a+0)&0ffh,w,b
	xorwf	(___ftadd@b+0)&0ffh,w,b
	xorwf	(___ftadd@a+0)&0ffh,f,b
	xorwf	(___ftadd@b+0)&0ffh,f,b
	movf	(___ftadd@a+1)&0ffh,w,b
	xorwf	(___ftadd@b+1)&0ffh,w,b
	xorwf	(___ftadd@a+1)&0ffh,f,b
	xorwf	(___ftadd@b+1)&0ffh,f,b
	movf	(___ftadd@a+2)&0ffh,w,b
	xorwf	(___ftadd@b+2)&0ffh,w,b
	xorwf	(___ftadd@a+2)&0ffh,f,b
	xorwf	(___ftadd@b+2)&0ffh,f,b
	movf	(___ftadd@ea)&0ffh,w,b
	xorwf	(___ftadd@eb)&0ffh,w,b
	xorwf	(___ftadd@ea)&0ffh,f,b
	xorwf	(___ftadd@eb)&0ffh,f,b
___ftadd_ordered:
	; sg bit 7: the sign of the result, bit 6: the signs differ
	movf	(___ftadd@a+2)&0ffh,w,b
	andlw	80h
	movwf	(___ftadd@sg)&0ffh,b
	movf	(___ftadd@a+2)&0ffh,w,b
	xorwf	(___ftadd@b+2)&0ffh,w,b
	btfsc	0FE8h,7,c
	bsf	(___ftadd@sg)&0ffh,6,b
	bsf	(___ftadd@a+1)&0ffh,7,b
	bsf	(___ftadd@b+1)&0ffh,7,b
	clrf	(___ftadd@ga)&0ffh,b
	clrf	(___ftadd@gb)&0ffh,b
	clrf	(___ftadd@st)&0ffh,b
	movf	(___ftadd@eb)&0ffh,w,b
	subwf	(___ftadd@ea)&0ffh,w,b
	movwf	(___ftadd@d)&0ffh,b
	; a difference of 24 or more leaves only the sticky bit of b
	movlw	24
	cpfslt	(___ftadd@d)&0ffh,b
	bra	___ftadd_tiny
___ftadd_bytes:
	movlw	8
	subwf	(___ftadd@d)&0ffh,w,b
	bnc	___ftadd_bits
	movwf	(___ftadd@d)&0ffh,b
	movf	(___ftadd@gb)&0ffh,w,b
	iorwf	(___ftadd@st)&0ffh,f,b
	movf	(___ftadd@b+0)&0ffh,w,b
	movwf	(___ftadd@gb)&0ffh,b
	movf	(___ftadd@b+1)&0ffh,w,b
	movwf	(___ftadd@b+0)&0ffh,b
	clrf	(___ftadd@b+1)&0ffh,b
	bra	___ftadd_bytes
___ftadd_tiny:
	clrf	(___ftadd@b+0)&0ffh,b
	clrf	(___ftadd@b+1)&0ffh,b
	incf	(___ftadd@st)&0ffh,f,b
	bra	___ftadd_jam
___ftadd_bits:
	movf	(___ftadd@d)&0ffh,w,b
	bz	___ftadd_jam
___ftadd_bitloop:
	bcf	0FD8h,0,c
	rrcf	(___ftadd@b+1)&0ffh,f,b
	rrcf	(___ftadd@b+0)&0ffh,f,b
	rrcf	(___ftadd@gb)&0ffh,f,b
	btfsc	0FD8h,0,c
	bsf	(___ftadd@st)&0ffh,0,b
	decfsz	(___ftadd@d)&0ffh,f,b
	bra	___ftadd_bitloop
___ftadd_jam:
	tstfsz	(___ftadd@st)&0ffh,b
	bsf	(___ftadd@gb)&0ffh,0,b
	btfsc	(___ftadd@sg)&0ffh,6,b
	bra	___ftadd_sub
	movf	(___ftadd@gb)&0ffh,w,b
	addwf	(___ftadd@ga)&0ffh,f,b
	movf	(___ftadd@b+0)&0ffh,w,b
	addwfc	(___ftadd@a+0)&0ffh,f,b
	movf	(___ftadd@b+1)&0ffh,w,b
	addwfc	(___ftadd@a+1)&0ffh,f,b
	bnc	___ftadd_round
	rrcf	(___ftadd@a+1)&0ffh,f,b
	rrcf	(___ftadd@a+0)&0ffh,f,b
	rrcf	(___ftadd@ga)&0ffh,f,b
	btfsc	0FD8h,0,c
	bsf	(___ftadd@ga)&0ffh,0,b
	incf	(___ftadd@ea)&0ffh,f,b
	bz	___ftadd_inf
	bra	___ftadd_round
___ftadd_sub:
	movf	(___ftadd@gb)&0ffh,w,b
	subwf	(___ftadd@ga)&0ffh,f,b
	movf	(___ftadd@b+0)&0ffh,w,b
	subwfb	(___ftadd@a+0)&0ffh,f,b
	movf	(___ftadd@b+1)&0ffh,w,b
	subwfb	(___ftadd@a+1)&0ffh,f,b
	movf	(___ftadd@a+1)&0ffh,w,b
	iorwf	(___ftadd@a+0)&0ffh,w,b
	iorwf	(___ftadd@ga)&0ffh,w,b
	bz	___ftadd_zero
___ftadd_norm:
	btfsc	(___ftadd@a+1)&0ffh,7,b
	bra	___ftadd_round
	bcf	0FD8h,0,c
	rlcf	(___ftadd@ga)&0ffh,f,b
	rlcf	(___ftadd@a+0)&0ffh,f,b
	rlcf	(___ftadd@a+1)&0ffh,f,b
	decf	(___ftadd@ea)&0ffh,f,b
	bz	___ftadd_zero
	bra	___ftadd_norm
___ftadd_round:
	; nearest, halves up in magnitude, on the guard byte
	btfss	(___ftadd@ga)&0ffh,7,b
	bra	___ftadd_pack
	incf	(___ftadd@a+0)&0ffh,f,b
	movlw	0
	addwfc	(___ftadd@a+1)&0ffh,f,b
	bnc	___ftadd_pack
	bsf	(___ftadd@a+1)&0ffh,7,b
	incf	(___ftadd@ea)&0ffh,f,b
	bz	___ftadd_inf
___ftadd_pack:
	incf	(___ftadd@ea)&0ffh,w,b
	bz	___ftadd_inf
	movf	(___ftadd@a+0)&0ffh,w,b
	movwf	(?___ftadd+0)&0ffh,b
	bcf	(___ftadd@a+1)&0ffh,7,b
	bcf	0FD8h,0,c
	rrcf	(___ftadd@ea)&0ffh,w,b
	movwf	(?___ftadd+2)&0ffh,b
	btfsc	0FD8h,0,c
	bsf	(___ftadd@a+1)&0ffh,7,b
	movf	(___ftadd@a+1)&0ffh,w,b
	movwf	(?___ftadd+1)&0ffh,b
	movf	(___ftadd@sg)&0ffh,w,b
	andlw	80h
	iorwf	(?___ftadd+2)&0ffh,f,b
	return
___ftadd_inf:
	clrf	(?___ftadd+0)&0ffh,b
	movlw	80h
	movwf	(?___ftadd+1)&0ffh,b
	movf	(___ftadd@sg)&0ffh,w,b
	andlw	80h
	iorlw	7Fh
	movwf	(?___ftadd+2)&0ffh,b
	return
___ftadd_zero:
	clrf	(?___ftadd+0)&0ffh,b
	clrf	(?___ftadd+1)&0ffh,b
	clrf	(?___ftadd+2)&0ffh,b
	return
