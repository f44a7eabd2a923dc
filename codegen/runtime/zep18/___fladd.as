; scratch: ea:1 eb:1 sg:1 d:1 st:1 ga:1 gb:1
; calls: none
; IEEE single a + b, rounded to nearest-even. An exponent field of 0 reads
; as zero; a result below the smallest normal is +0, one beyond the largest
; is infinity; an exponent field of 255 counts as a number.
	movlb	high(___fladd@a)
	rlcf	(___fladd@a+2)&0ffh,w,b
	rlcf	(___fladd@a+3)&0ffh,w,b
	movwf	(___fladd@ea)&0ffh,b
	rlcf	(___fladd@b+2)&0ffh,w,b
	rlcf	(___fladd@b+3)&0ffh,w,b
	movwf	(___fladd@eb)&0ffh,b
	tstfsz	(___fladd@ea)&0ffh,b
	bra	___fladd_anz
	tstfsz	(___fladd@eb)&0ffh,b
	bra	___fladd_retb
	bra	___fladd_zero
___fladd_anz:
	tstfsz	(___fladd@eb)&0ffh,b
	bra	___fladd_both
___fladd_reta:
	movf	(___fladd@a+0)&0ffh,w,b
	movwf	(?___fladd+0)&0ffh,b
	movf	(___fladd@a+1)&0ffh,w,b
	movwf	(?___fladd+1)&0ffh,b
	movf	(___fladd@a+2)&0ffh,w,b
	movwf	(?___fladd+2)&0ffh,b
	movf	(___fladd@a+3)&0ffh,w,b
	movwf	(?___fladd+3)&0ffh,b
	return
___fladd_retb:
	movf	(___fladd@b+0)&0ffh,w,b
	movwf	(?___fladd+0)&0ffh,b
	movf	(___fladd@b+1)&0ffh,w,b
	movwf	(?___fladd+1)&0ffh,b
	movf	(___fladd@b+2)&0ffh,w,b
	movwf	(?___fladd+2)&0ffh,b
	movf	(___fladd@b+3)&0ffh,w,b
	movwf	(?___fladd+3)&0ffh,b
	return
___fladd_both:
	; the larger magnitude into a
	movf	(___fladd@b+0)&0ffh,w,b
	subwf	(___fladd@a+0)&0ffh,w,b
	movf	(___fladd@b+1)&0ffh,w,b
	subwfb	(___fladd@a+1)&0ffh,w,b
	movf	(___fladd@b+2)&0ffh,w,b
	subwfb	(___fladd@a+2)&0ffh,w,b
	movf	(___fladd@eb)&0ffh,w,b
	subwfb	(___fladd@ea)&0ffh,w,b
	bc	___fladd_ordered
	movf	(___fladd@a+0)&0ffh,w,b
	xorwf	(___fladd@b+0)&0ffh,w,b
	xorwf	(___fladd@a+0)&0ffh,f,b
	xorwf	(___fladd@b+0)&0ffh,f,b
	movf	(___fladd@a+1)&0ffh,w,b
	xorwf	(___fladd@b+1)&0ffh,w,b
	xorwf	(___fladd@a+1)&0ffh,f,b
	xorwf	(___fladd@b+1)&0ffh,f,b
	movf	(___fladd@a+2)&0ffh,w,b
	xorwf	(___fladd@b+2)&0ffh,w,b
	xorwf	(___fladd@a+2)&0ffh,f,b
	xorwf	(___fladd@b+2)&0ffh,f,b
	movf	(___fladd@a+3)&0ffh,w,b
	xorwf	(___fladd@b+3)&0ffh,w,b
	xorwf	(___fladd@a+3)&0ffh,f,b
	xorwf	(___fladd@b+3)&0ffh,f,b
	movf	(___fladd@ea)&0ffh,w,b
	xorwf	(___fladd@eb)&0ffh,w,b
	xorwf	(___fladd@ea)&0ffh,f,b
	xorwf	(___fladd@eb)&0ffh,f,b
___fladd_ordered:
	; sg bit 7: the sign of the result, bit 6: the signs differ
	movf	(___fladd@a+3)&0ffh,w,b
	andlw	80h
	movwf	(___fladd@sg)&0ffh,b
	movf	(___fladd@a+3)&0ffh,w,b
	xorwf	(___fladd@b+3)&0ffh,w,b
	btfsc	0FE8h,7,c
	bsf	(___fladd@sg)&0ffh,6,b
	bsf	(___fladd@a+2)&0ffh,7,b
	bsf	(___fladd@b+2)&0ffh,7,b
	clrf	(___fladd@ga)&0ffh,b
	clrf	(___fladd@gb)&0ffh,b
	clrf	(___fladd@st)&0ffh,b
	movf	(___fladd@eb)&0ffh,w,b
	subwf	(___fladd@ea)&0ffh,w,b
	movwf	(___fladd@d)&0ffh,b
	; a difference of 32 or more leaves only the sticky bit of b
	movlw	32
	cpfslt	(___fladd@d)&0ffh,b
	bra	___fladd_tiny
___fladd_bytes:
	movlw	8
	subwf	(___fladd@d)&0ffh,w,b
	bnc	___fladd_bits
	movwf	(___fladd@d)&0ffh,b
	movf	(___fladd@gb)&0ffh,w,b
	iorwf	(___fladd@st)&0ffh,f,b
	movf	(___fladd@b+0)&0ffh,w,b
	movwf	(___fladd@gb)&0ffh,b
	movf	(___fladd@b+1)&0ffh,w,b
	movwf	(___fladd@b+0)&0ffh,b
	movf	(___fladd@b+2)&0ffh,w,b
	movwf	(___fladd@b+1)&0ffh,b
	clrf	(___fladd@b+2)&0ffh,b
	bra	___fladd_bytes
___fladd_tiny:
	clrf	(___fladd@b+0)&0ffh,b
	clrf	(___fladd@b+1)&0ffh,b
	clrf	(___fladd@b+2)&0ffh,b
	incf	(___fladd@st)&0ffh,f,b
	bra	___fladd_jam
___fladd_bits:
	movf	(___fladd@d)&0ffh,w,b
	bz	___fladd_jam
___fladd_bitloop:
	bcf	0FD8h,0,c
	rrcf	(___fladd@b+2)&0ffh,f,b
	rrcf	(___fladd@b+1)&0ffh,f,b
	rrcf	(___fladd@b+0)&0ffh,f,b
	rrcf	(___fladd@gb)&0ffh,f,b
	btfsc	0FD8h,0,c
	bsf	(___fladd@st)&0ffh,0,b
	decfsz	(___fladd@d)&0ffh,f,b
	bra	___fladd_bitloop
___fladd_jam:
	tstfsz	(___fladd@st)&0ffh,b
	bsf	(___fladd@gb)&0ffh,0,b
	btfsc	(___fladd@sg)&0ffh,6,b
	bra	___fladd_sub
	movf	(___fladd@gb)&0ffh,w,b
	addwf	(___fladd@ga)&0ffh,f,b
	movf	(___fladd@b+0)&0ffh,w,b
	addwfc	(___fladd@a+0)&0ffh,f,b
	movf	(___fladd@b+1)&0ffh,w,b
	addwfc	(___fladd@a+1)&0ffh,f,b
	movf	(___fladd@b+2)&0ffh,w,b
	addwfc	(___fladd@a+2)&0ffh,f,b
	bnc	___fladd_round
	rrcf	(___fladd@a+2)&0ffh,f,b
	rrcf	(___fladd@a+1)&0ffh,f,b
	rrcf	(___fladd@a+0)&0ffh,f,b
	rrcf	(___fladd@ga)&0ffh,f,b
	btfsc	0FD8h,0,c
	bsf	(___fladd@ga)&0ffh,0,b
	incf	(___fladd@ea)&0ffh,f,b
	bz	___fladd_inf
	bra	___fladd_round
___fladd_sub:
	movf	(___fladd@gb)&0ffh,w,b
	subwf	(___fladd@ga)&0ffh,f,b
	movf	(___fladd@b+0)&0ffh,w,b
	subwfb	(___fladd@a+0)&0ffh,f,b
	movf	(___fladd@b+1)&0ffh,w,b
	subwfb	(___fladd@a+1)&0ffh,f,b
	movf	(___fladd@b+2)&0ffh,w,b
	subwfb	(___fladd@a+2)&0ffh,f,b
	movf	(___fladd@a+2)&0ffh,w,b
	iorwf	(___fladd@a+1)&0ffh,w,b
	iorwf	(___fladd@a+0)&0ffh,w,b
	iorwf	(___fladd@ga)&0ffh,w,b
	bz	___fladd_zero
___fladd_norm:
	btfsc	(___fladd@a+2)&0ffh,7,b
	bra	___fladd_round
	bcf	0FD8h,0,c
	rlcf	(___fladd@ga)&0ffh,f,b
	rlcf	(___fladd@a+0)&0ffh,f,b
	rlcf	(___fladd@a+1)&0ffh,f,b
	rlcf	(___fladd@a+2)&0ffh,f,b
	decf	(___fladd@ea)&0ffh,f,b
	bz	___fladd_zero
	bra	___fladd_norm
___fladd_round:
	; nearest, ties to even, on the guard byte
	movlw	80h
	cpfsgt	(___fladd@ga)&0ffh,b
	bra	___fladd_notabove
	bra	___fladd_up
___fladd_notabove:
	cpfseq	(___fladd@ga)&0ffh,b
	bra	___fladd_pack
	btfss	(___fladd@a+0)&0ffh,0,b
	bra	___fladd_pack
___fladd_up:
	incf	(___fladd@a+0)&0ffh,f,b
	movlw	0
	addwfc	(___fladd@a+1)&0ffh,f,b
	addwfc	(___fladd@a+2)&0ffh,f,b
	bnc	___fladd_pack
	bsf	(___fladd@a+2)&0ffh,7,b
	incf	(___fladd@ea)&0ffh,f,b
	bz	___fladd_inf
___fladd_pack:
	incf	(___fladd@ea)&0ffh,w,b
	bz	___fladd_inf
	movf	(___fladd@a+0)&0ffh,w,b
	movwf	(?___fladd+0)&0ffh,b
	movf	(___fladd@a+1)&0ffh,w,b
	movwf	(?___fladd+1)&0ffh,b
	bcf	(___fladd@a+2)&0ffh,7,b
	bcf	0FD8h,0,c
	rrcf	(___fladd@ea)&0ffh,w,b
	movwf	(?___fladd+3)&0ffh,b
	btfsc	0FD8h,0,c
	bsf	(___fladd@a+2)&0ffh,7,b
	movf	(___fladd@a+2)&0ffh,w,b
	movwf	(?___fladd+2)&0ffh,b
	movf	(___fladd@sg)&0ffh,w,b
	andlw	80h
	iorwf	(?___fladd+3)&0ffh,f,b
	return
___fladd_inf:
	clrf	(?___fladd+0)&0ffh,b
	clrf	(?___fladd+1)&0ffh,b
	movlw	80h
	movwf	(?___fladd+2)&0ffh,b
	movf	(___fladd@sg)&0ffh,w,b
	andlw	80h
	iorlw	7Fh
	movwf	(?___fladd+3)&0ffh,b
	return
___fladd_zero:
	clrf	(?___fladd+0)&0ffh,b
	clrf	(?___fladd+1)&0ffh,b
	clrf	(?___fladd+2)&0ffh,b
	clrf	(?___fladd+3)&0ffh,b
	return
