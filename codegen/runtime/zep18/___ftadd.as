; scratch: ea:1 eb:1 sg:1 d:1 st:1 ga:1 gb:1
; calls: none
; 24-bit a + b, rounded to nearest, halves away from zero. An exponent field
; of 0 reads as zero; a result below the smallest normal is +0, one beyond
; the largest is infinity; an exponent field of 255 counts as a number.
	movlb	high(?___ftadd)
	rlcf	low(___ftadd@a+1),w,b
	rlcf	low(___ftadd@a+2),w,b
	movwf	low(___ftadd@ea),b
	rlcf	low(___ftadd@b+1),w,b
	rlcf	low(___ftadd@b+2),w,b
	movwf	low(___ftadd@eb),b
	tstfsz	low(___ftadd@ea),b
	bra	___ftadd_anz
	tstfsz	low(___ftadd@eb),b
	bra	___ftadd_retb
	bra	___ftadd_zero
___ftadd_anz:
	tstfsz	low(___ftadd@eb),b
	bra	___ftadd_both
___ftadd_reta:
	movf	low(___ftadd@a+0),w,b
	movwf	low(?___ftadd+0),b
	movf	low(___ftadd@a+1),w,b
	movwf	low(?___ftadd+1),b
	movf	low(___ftadd@a+2),w,b
	movwf	low(?___ftadd+2),b
	return
___ftadd_retb:
	movf	low(___ftadd@b+0),w,b
	movwf	low(?___ftadd+0),b
	movf	low(___ftadd@b+1),w,b
	movwf	low(?___ftadd+1),b
	movf	low(___ftadd@b+2),w,b
	movwf	low(?___ftadd+2),b
	return
___ftadd_both:
	; the larger magnitude into a
	movf	low(___ftadd@b+0),w,b
	subwf	low(___ftadd@a+0),w,b
	movf	low(___ftadd@b+1),w,b
	subwfb	low(___ftadd@a+1),w,b
	movf	low(___ftadd@eb),w,b
	subwfb	low(___ftadd@ea),w,b
	bc	___ftadd_ordered
	movf	low(___ftadd@a+0),w,b
	xorwf	low(___ftadd@b+0),w,b
	xorwf	low(___ftadd@a+0),f,b
	xorwf	low(___ftadd@b+0),f,b
	movf	low(___ftadd@a+1),w,b
	xorwf	low(___ftadd@b+1),w,b
	xorwf	low(___ftadd@a+1),f,b
	xorwf	low(___ftadd@b+1),f,b
	movf	low(___ftadd@a+2),w,b
	xorwf	low(___ftadd@b+2),w,b
	xorwf	low(___ftadd@a+2),f,b
	xorwf	low(___ftadd@b+2),f,b
	movf	low(___ftadd@ea),w,b
	xorwf	low(___ftadd@eb),w,b
	xorwf	low(___ftadd@ea),f,b
	xorwf	low(___ftadd@eb),f,b
___ftadd_ordered:
	; sg bit 7: the sign of the result, bit 6: the signs differ
	movf	low(___ftadd@a+2),w,b
	andlw	80h
	movwf	low(___ftadd@sg),b
	movf	low(___ftadd@a+2),w,b
	xorwf	low(___ftadd@b+2),w,b
	btfsc	0FE8h,7,c
	bsf	low(___ftadd@sg),6,b
	bsf	low(___ftadd@a+1),7,b
	bsf	low(___ftadd@b+1),7,b
	clrf	low(___ftadd@ga),b
	clrf	low(___ftadd@gb),b
	clrf	low(___ftadd@st),b
	movf	low(___ftadd@eb),w,b
	subwf	low(___ftadd@ea),w,b
	movwf	low(___ftadd@d),b
	; a difference of 24 or more leaves only the sticky bit of b
	movlw	24
	cpfslt	low(___ftadd@d),b
	bra	___ftadd_tiny
___ftadd_bytes:
	movlw	8
	subwf	low(___ftadd@d),w,b
	bnc	___ftadd_bits
	movwf	low(___ftadd@d),b
	movf	low(___ftadd@gb),w,b
	iorwf	low(___ftadd@st),f,b
	movf	low(___ftadd@b+0),w,b
	movwf	low(___ftadd@gb),b
	movf	low(___ftadd@b+1),w,b
	movwf	low(___ftadd@b+0),b
	clrf	low(___ftadd@b+1),b
	bra	___ftadd_bytes
___ftadd_tiny:
	clrf	low(___ftadd@b+0),b
	clrf	low(___ftadd@b+1),b
	incf	low(___ftadd@st),f,b
	bra	___ftadd_jam
___ftadd_bits:
	movf	low(___ftadd@d),w,b
	bz	___ftadd_jam
___ftadd_bitloop:
	bcf	0FD8h,0,c
	rrcf	low(___ftadd@b+1),f,b
	rrcf	low(___ftadd@b+0),f,b
	rrcf	low(___ftadd@gb),f,b
	btfsc	0FD8h,0,c
	bsf	low(___ftadd@st),0,b
	decfsz	low(___ftadd@d),f,b
	bra	___ftadd_bitloop
___ftadd_jam:
	tstfsz	low(___ftadd@st),b
	bsf	low(___ftadd@gb),0,b
	btfsc	low(___ftadd@sg),6,b
	bra	___ftadd_sub
	movf	low(___ftadd@gb),w,b
	addwf	low(___ftadd@ga),f,b
	movf	low(___ftadd@b+0),w,b
	addwfc	low(___ftadd@a+0),f,b
	movf	low(___ftadd@b+1),w,b
	addwfc	low(___ftadd@a+1),f,b
	bnc	___ftadd_round
	rrcf	low(___ftadd@a+1),f,b
	rrcf	low(___ftadd@a+0),f,b
	rrcf	low(___ftadd@ga),f,b
	btfsc	0FD8h,0,c
	bsf	low(___ftadd@ga),0,b
	incf	low(___ftadd@ea),f,b
	bz	___ftadd_inf
	bra	___ftadd_round
___ftadd_sub:
	movf	low(___ftadd@gb),w,b
	subwf	low(___ftadd@ga),f,b
	movf	low(___ftadd@b+0),w,b
	subwfb	low(___ftadd@a+0),f,b
	movf	low(___ftadd@b+1),w,b
	subwfb	low(___ftadd@a+1),f,b
	movf	low(___ftadd@a+1),w,b
	iorwf	low(___ftadd@a+0),w,b
	iorwf	low(___ftadd@ga),w,b
	bz	___ftadd_zero
___ftadd_norm:
	btfsc	low(___ftadd@a+1),7,b
	bra	___ftadd_round
	bcf	0FD8h,0,c
	rlcf	low(___ftadd@ga),f,b
	rlcf	low(___ftadd@a+0),f,b
	rlcf	low(___ftadd@a+1),f,b
	decf	low(___ftadd@ea),f,b
	bz	___ftadd_zero
	bra	___ftadd_norm
___ftadd_round:
	; nearest, halves up in magnitude, on the guard byte
	btfss	low(___ftadd@ga),7,b
	bra	___ftadd_pack
	incf	low(___ftadd@a+0),f,b
	movlw	0
	addwfc	low(___ftadd@a+1),f,b
	bnc	___ftadd_pack
	bsf	low(___ftadd@a+1),7,b
	incf	low(___ftadd@ea),f,b
	bz	___ftadd_inf
___ftadd_pack:
	incf	low(___ftadd@ea),w,b
	bz	___ftadd_inf
	movf	low(___ftadd@a+0),w,b
	movwf	low(?___ftadd+0),b
	bcf	low(___ftadd@a+1),7,b
	bcf	0FD8h,0,c
	rrcf	low(___ftadd@ea),w,b
	movwf	low(?___ftadd+2),b
	btfsc	0FD8h,0,c
	bsf	low(___ftadd@a+1),7,b
	movf	low(___ftadd@a+1),w,b
	movwf	low(?___ftadd+1),b
	movf	low(___ftadd@sg),w,b
	andlw	80h
	iorwf	low(?___ftadd+2),f,b
	return
___ftadd_inf:
	clrf	low(?___ftadd+0),b
	movlw	80h
	movwf	low(?___ftadd+1),b
	movf	low(___ftadd@sg),w,b
	andlw	80h
	iorlw	7Fh
	movwf	low(?___ftadd+2),b
	return
___ftadd_zero:
	clrf	low(?___ftadd+0),b
	clrf	low(?___ftadd+1),b
	clrf	low(?___ftadd+2),b
	return
