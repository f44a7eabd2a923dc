; scratch: el:1 eh:1 sg:1 p:6
; calls: none
; IEEE single a * b, rounded to nearest-even. An exponent field of 0 reads
; as zero; a result below the smallest normal is +0, one beyond the largest
; is infinity.
	movlb	high(?___flmul)
	movf	low(___flmul@a+3),w,b
	xorwf	low(___flmul@b+3),w,b
	movwf	low(___flmul@sg),b
	rlcf	low(___flmul@a+2),w,b
	rlcf	low(___flmul@a+3),w,b
	bz	___flmul_zero
	movwf	low(___flmul@el),b
	rlcf	low(___flmul@b+2),w,b
	rlcf	low(___flmul@b+3),w,b
	bz	___flmul_zero
	addwf	low(___flmul@el),f,b
	clrf	low(___flmul@eh),b
	rlcf	low(___flmul@eh),f,b
	movlw	127
	subwf	low(___flmul@el),f,b
	movlw	0
	subwfb	low(___flmul@eh),f,b
	bsf	low(___flmul@a+2),7,b
	bsf	low(___flmul@b+2),7,b
	; the 48-bit product p of the 24-bit mantissas
	movf	low(___flmul@a+0),w,b
	mulwf	low(___flmul@b+0),b
	movf	0FF3h,w,c
	movwf	low(___flmul@p+0),b
	movf	0FF4h,w,c
	movwf	low(___flmul@p+1),b
	movf	low(___flmul@a+1),w,b
	mulwf	low(___flmul@b+1),b
	movf	0FF3h,w,c
	movwf	low(___flmul@p+2),b
	movf	0FF4h,w,c
	movwf	low(___flmul@p+3),b
	movf	low(___flmul@a+2),w,b
	mulwf	low(___flmul@b+2),b
	movf	0FF3h,w,c
	movwf	low(___flmul@p+4),b
	movf	0FF4h,w,c
	movwf	low(___flmul@p+5),b
	movf	low(___flmul@a+0),w,b
	mulwf	low(___flmul@b+1),b
	movf	0FF3h,w,c
	addwf	low(___flmul@p+1),f,b
	movf	0FF4h,w,c
	addwfc	low(___flmul@p+2),f,b
	movlw	0
	addwfc	low(___flmul@p+3),f,b
	addwfc	low(___flmul@p+4),f,b
	addwfc	low(___flmul@p+5),f,b
	movf	low(___flmul@a+1),w,b
	mulwf	low(___flmul@b+0),b
	movf	0FF3h,w,c
	addwf	low(___flmul@p+1),f,b
	movf	0FF4h,w,c
	addwfc	low(___flmul@p+2),f,b
	movlw	0
	addwfc	low(___flmul@p+3),f,b
	addwfc	low(___flmul@p+4),f,b
	addwfc	low(___flmul@p+5),f,b
	movf	low(___flmul@a+0),w,b
	mulwf	low(___flmul@b+2),b
	movf	0FF3h,w,c
	addwf	low(___flmul@p+2),f,b
	movf	0FF4h,w,c
	addwfc	low(___flmul@p+3),f,b
	movlw	0
	addwfc	low(___flmul@p+4),f,b
	addwfc	low(___flmul@p+5),f,b
	movf	low(___flmul@a+2),w,b
	mulwf	low(___flmul@b+0),b
	movf	0FF3h,w,c
	addwf	low(___flmul@p+2),f,b
	movf	0FF4h,w,c
	addwfc	low(___flmul@p+3),f,b
	movlw	0
	addwfc	low(___flmul@p+4),f,b
	addwfc	low(___flmul@p+5),f,b
	movf	low(___flmul@a+1),w,b
	mulwf	low(___flmul@b+2),b
	movf	0FF3h,w,c
	addwf	low(___flmul@p+3),f,b
	movf	0FF4h,w,c
	addwfc	low(___flmul@p+4),f,b
	movlw	0
	addwfc	low(___flmul@p+5),f,b
	movf	low(___flmul@a+2),w,b
	mulwf	low(___flmul@b+1),b
	movf	0FF3h,w,c
	addwf	low(___flmul@p+3),f,b
	movf	0FF4h,w,c
	addwfc	low(___flmul@p+4),f,b
	movlw	0
	addwfc	low(___flmul@p+5),f,b
	; the top bit to bit 47
	btfsc	low(___flmul@p+5),7,b
	bra	___flmul_top
	bcf	0FD8h,0,c
	rlcf	low(___flmul@p+0),f,b
	rlcf	low(___flmul@p+1),f,b
	rlcf	low(___flmul@p+2),f,b
	rlcf	low(___flmul@p+3),f,b
	rlcf	low(___flmul@p+4),f,b
	rlcf	low(___flmul@p+5),f,b
	bra	___flmul_sticky
___flmul_top:
	incf	low(___flmul@el),f,b
	movlw	0
	addwfc	low(___flmul@eh),f,b
___flmul_sticky:
	movf	low(___flmul@p+0),w,b
	iorwf	low(___flmul@p+1),w,b
	btfss	0FD8h,2,c
	bsf	low(___flmul@p+2),0,b
	; nearest, ties to even, on the guard byte p+2
	movlw	80h
	cpfsgt	low(___flmul@p+2),b
	bra	___flmul_notabove
	bra	___flmul_up
___flmul_notabove:
	cpfseq	low(___flmul@p+2),b
	bra	___flmul_pack
	btfss	low(___flmul@p+3),0,b
	bra	___flmul_pack
___flmul_up:
	incf	low(___flmul@p+3),f,b
	movlw	0
	addwfc	low(___flmul@p+4),f,b
	addwfc	low(___flmul@p+5),f,b
	bnc	___flmul_pack
	bsf	low(___flmul@p+5),7,b
	incf	low(___flmul@el),f,b
	movlw	0
	addwfc	low(___flmul@eh),f,b
___flmul_pack:
	; the exponent e = eh:el must lie in 1..254
	btfsc	low(___flmul@eh),7,b
	bra	___flmul_zero
	movf	low(___flmul@eh),w,b
	bnz	___flmul_inf
	movf	low(___flmul@el),w,b
	bz	___flmul_zero
	incf	low(___flmul@el),w,b
	bz	___flmul_inf
	movf	low(___flmul@p+3),w,b
	movwf	low(?___flmul+0),b
	movf	low(___flmul@p+4),w,b
	movwf	low(?___flmul+1),b
	bcf	low(___flmul@p+5),7,b
	bcf	0FD8h,0,c
	rrcf	low(___flmul@el),w,b
	movwf	low(?___flmul+3),b
	btfsc	0FD8h,0,c
	bsf	low(___flmul@p+5),7,b
	movf	low(___flmul@p+5),w,b
	movwf	low(?___flmul+2),b
	movf	low(___flmul@sg),w,b
	andlw	80h
	iorwf	low(?___flmul+3),f,b
	return
___flmul_inf:
	clrf	low(?___flmul+0),b
	clrf	low(?___flmul+1),b
	movlw	80h
	movwf	low(?___flmul+2),b
	movf	low(___flmul@sg),w,b
	andlw	80h
	iorlw	7Fh
	movwf	low(?___flmul+3),b
	return
___flmul_zero:
	clrf	low(?___flmul+0),b
	clrf	low(?___flmul+1),b
	clrf	low(?___flmul+2),b
	clrf	low(?___flmul+3),b
	return
