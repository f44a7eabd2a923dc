; scratch: ea:1 eb:1 sg:1 d:1 st:1 ga:1 gb:1
; calls: none
; IEEE single a + b, rounded to nearest-even. An exponent field of 0 reads
; as zero; a result below the smallest normal is +0, one beyond the largest
; is infinity; an exponent field of 255 counts as a number.
	movlb	high(?___fladd)
	rlcf	low(___fladd@a+2),w,b
	rlcf	low(___fladd@a+3),w,b
	movwf	low(___fladd@ea),b
	rlcf	low(___fladd@b+2),w,b
	rlcf	low(___fladd@b+3),w,b
	movwf	low(___fladd@eb),b
	tstfsz	low(___fladd@ea),b
	bra	___fladd_anz
	tstfsz	low(___fladd@eb),b
	bra	___fladd_retb
	bra	___fladd_zero
___fladd_anz:
	tstfsz	low(___fladd@eb),b
	bra	___fladd_both
___fladd_reta:
	movf	low(___fladd@a+0),w,b
	movwf	low(?___fladd+0),b
	movf	low(___fladd@a+1),w,b
	movwf	low(?___fladd+1),b
	movf	low(___fladd@a+2),w,b
	movwf	low(?___fladd+2),b
	movf	low(___fladd@a+3),w,b
	movwf	low(?___fladd+3),b
	return
___fladd_retb:
	movf	low(___fladd@b+0),w,b
	movwf	low(?___fladd+0),b
	movf	low(___fladd@b+1),w,b
	movwf	low(?___fladd+1),b
	movf	low(___fladd@b+2),w,b
	movwf	low(?___fladd+2),b
	movf	low(___fladd@b+3),w,b
	movwf	low(?___fladd+3),b
	return
___fladd_both:
	; the larger magnitude into a
	movf	low(___fladd@b+0),w,b
	subwf	low(___fladd@a+0),w,b
	movf	low(___fladd@b+1),w,b
	subwfb	low(___fladd@a+1),w,b
	movf	low(___fladd@b+2),w,b
	subwfb	low(___fladd@a+2),w,b
	movf	low(___fladd@eb),w,b
	subwfb	low(___fladd@ea),w,b
	bc	___fladd_ordered
	movf	low(___fladd@a+0),w,b
	xorwf	low(___fladd@b+0),w,b
	xorwf	low(___fladd@a+0),f,b
	xorwf	low(___fladd@b+0),f,b
	movf	low(___fladd@a+1),w,b
	xorwf	low(___fladd@b+1),w,b
	xorwf	low(___fladd@a+1),f,b
	xorwf	low(___fladd@b+1),f,b
	movf	low(___fladd@a+2),w,b
	xorwf	low(___fladd@b+2),w,b
	xorwf	low(___fladd@a+2),f,b
	xorwf	low(___fladd@b+2),f,b
	movf	low(___fladd@a+3),w,b
	xorwf	low(___fladd@b+3),w,b
	xorwf	low(___fladd@a+3),f,b
	xorwf	low(___fladd@b+3),f,b
	movf	low(___fladd@ea),w,b
	xorwf	low(___fladd@eb),w,b
	xorwf	low(___fladd@ea),f,b
	xorwf	low(___fladd@eb),f,b
___fladd_ordered:
	; sg bit 7: the sign of the result, bit 6: the signs differ
	movf	low(___fladd@a+3),w,b
	andlw	80h
	movwf	low(___fladd@sg),b
	movf	low(___fladd@a+3),w,b
	xorwf	low(___fladd@b+3),w,b
	btfsc	0FE8h,7,c
	bsf	low(___fladd@sg),6,b
	bsf	low(___fladd@a+2),7,b
	bsf	low(___fladd@b+2),7,b
	clrf	low(___fladd@ga),b
	clrf	low(___fladd@gb),b
	clrf	low(___fladd@st),b
	movf	low(___fladd@eb),w,b
	subwf	low(___fladd@ea),w,b
	movwf	low(___fladd@d),b
	; a difference of 32 or more leaves only the sticky bit of b
	movlw	32
	cpfslt	low(___fladd@d),b
	bra	___fladd_tiny
___fladd_bytes:
	movlw	8
	subwf	low(___fladd@d),w,b
	bnc	___fladd_bits
	movwf	low(___fladd@d),b
	movf	low(___fladd@gb),w,b
	iorwf	low(___fladd@st),f,b
	movf	low(___fladd@b+0),w,b
	movwf	low(___fladd@gb),b
	movf	low(___fladd@b+1),w,b
	movwf	low(___fladd@b+0),b
	movf	low(___fladd@b+2),w,b
	movwf	low(___fladd@b+1),b
	clrf	low(___fladd@b+2),b
	bra	___fladd_bytes
___fladd_tiny:
	clrf	low(___fladd@b+0),b
	clrf	low(___fladd@b+1),b
	clrf	low(___fladd@b+2),b
	incf	low(___fladd@st),f,b
	bra	___fladd_jam
___fladd_bits:
	movf	low(___fladd@d),w,b
	bz	___fladd_jam
___fladd_bitloop:
	bcf	0FD8h,0,c
	rrcf	low(___fladd@b+2),f,b
	rrcf	low(___fladd@b+1),f,b
	rrcf	low(___fladd@b+0),f,b
	rrcf	low(___fladd@gb),f,b
	btfsc	0FD8h,0,c
	bsf	low(___fladd@st),0,b
	decfsz	low(___fladd@d),f,b
	bra	___fladd_bitloop
___fladd_jam:
	tstfsz	low(___fladd@st),b
	bsf	low(___fladd@gb),0,b
	btfsc	low(___fladd@sg),6,b
	bra	___fladd_sub
	movf	low(___fladd@gb),w,b
	addwf	low(___fladd@ga),f,b
	movf	low(___fladd@b+0),w,b
	addwfc	low(___fladd@a+0),f,b
	movf	low(___fladd@b+1),w,b
	addwfc	low(___fladd@a+1),f,b
	movf	low(___fladd@b+2),w,b
	addwfc	low(___fladd@a+2),f,b
	bnc	___fladd_round
	rrcf	low(___fladd@a+2),f,b
	rrcf	low(___fladd@a+1),f,b
	rrcf	low(___fladd@a+0),f,b
	rrcf	low(___fladd@ga),f,b
	btfsc	0FD8h,0,c
	bsf	low(___fladd@ga),0,b
	incf	low(___fladd@ea),f,b
	bz	___fladd_inf
	bra	___fladd_round
___fladd_sub:
	movf	low(___fladd@gb),w,b
	subwf	low(___fladd@ga),f,b
	movf	low(___fladd@b+0),w,b
	subwfb	low(___fladd@a+0),f,b
	movf	low(___fladd@b+1),w,b
	subwfb	low(___fladd@a+1),f,b
	movf	low(___fladd@b+2),w,b
	subwfb	low(___fladd@a+2),f,b
	movf	low(___fladd@a+2),w,b
	iorwf	low(___fladd@a+1),w,b
	iorwf	low(___fladd@a+0),w,b
	iorwf	low(___fladd@ga),w,b
	bz	___fladd_zero
___fladd_norm:
	btfsc	low(___fladd@a+2),7,b
	bra	___fladd_round
	bcf	0FD8h,0,c
	rlcf	low(___fladd@ga),f,b
	rlcf	low(___fladd@a+0),f,b
	rlcf	low(___fladd@a+1),f,b
	rlcf	low(___fladd@a+2),f,b
	decf	low(___fladd@ea),f,b
	bz	___fladd_zero
	bra	___fladd_norm
___fladd_round:
	; nearest, ties to even, on the guard byte
	movlw	80h
	cpfsgt	low(___fladd@ga),b
	bra	___fladd_notabove
	bra	___fladd_up
___fladd_notabove:
	cpfseq	low(___fladd@ga),b
	bra	___fladd_pack
	btfss	low(___fladd@a+0),0,b
	bra	___fladd_pack
___fladd_up:
	incf	low(___fladd@a+0),f,b
	movlw	0
	addwfc	low(___fladd@a+1),f,b
	addwfc	low(___fladd@a+2),f,b
	bnc	___fladd_pack
	bsf	low(___fladd@a+2),7,b
	incf	low(___fladd@ea),f,b
	bz	___fladd_inf
___fladd_pack:
	incf	low(___fladd@ea),w,b
	bz	___fladd_inf
	movf	low(___fladd@a+0),w,b
	movwf	low(?___fladd+0),b
	movf	low(___fladd@a+1),w,b
	movwf	low(?___fladd+1),b
	bcf	low(___fladd@a+2),7,b
	bcf	0FD8h,0,c
	rrcf	low(___fladd@ea),w,b
	movwf	low(?___fladd+3),b
	btfsc	0FD8h,0,c
	bsf	low(___fladd@a+2),7,b
	movf	low(___fladd@a+2),w,b
	movwf	low(?___fladd+2),b
	movf	low(___fladd@sg),w,b
	andlw	80h
	iorwf	low(?___fladd+3),f,b
	return
___fladd_inf:
	clrf	low(?___fladd+0),b
	clrf	low(?___fladd+1),b
	movlw	80h
	movwf	low(?___fladd+2),b
	movf	low(___fladd@sg),w,b
	andlw	80h
	iorlw	7Fh
	movwf	low(?___fladd+3),b
	return
___fladd_zero:
	clrf	low(?___fladd+0),b
	clrf	low(?___fladd+1),b
	clrf	low(?___fladd+2),b
	clrf	low(?___fladd+3),b
	return
