; scratch: el:1 eh:1 sg:1 p:4
; calls: none
; 24-bit a * b, rounded to nearest, halves away from zero. An exponent
; field of 0 reads as zero; a result below the smallest normal is +0, one
; beyond the largest is infinity.
	movlb	high(?___ftmul)
	movf	low(___ftmul@a+2),w,b
	xorwf	low(___ftmul@b+2),w,b
	movwf	low(___ftmul@sg),b
	rlcf	low(___ftmul@a+1),w,b
	rlcf	low(___ftmul@a+2),w,b
	bz	___ftmul_zero
	movwf	low(___ftmul@el),b
	rlcf	low(___ftmul@b+1),w,b
	rlcf	low(___ftmul@b+2),w,b
	bz	___ftmul_zero
	addwf	low(___ftmul@el),f,b
	clrf	low(___ftmul@eh),b
	rlcf	low(___ftmul@eh),f,b
	movlw	127
	subwf	low(___ftmul@el),f,b
	movlw	0
	subwfb	low(___ftmul@eh),f,b
	bsf	low(___ftmul@a+1),7,b
	bsf	low(___ftmul@b+1),7,b
	; the 32-bit product p of the 16-bit mantissas
	movf	low(___ftmul@a+0),w,b
	mulwf	low(___ftmul@b+0),b
	movf	0FF3h,w,c
	movwf	low(___ftmul@p+0),b
	movf	0FF4h,w,c
	movwf	low(___ftmul@p+1),b
	movf	low(___ftmul@a+1),w,b
	mulwf	low(___ftmul@b+1),b
	movf	0FF3h,w,c
	movwf	low(___ftmul@p+2),b
	movf	0FF4h,w,c
	movwf	low(___ftmul@p+3),b
	movf	low(___ftmul@a+0),w,b
	mulwf	low(___ftmul@b+1),b
	movf	0FF3h,w,c
	addwf	low(___ftmul@p+1),f,b
	movf	0FF4h,w,c
	addwfc	low(___ftmul@p+2),f,b
	movlw	0
	addwfc	low(___ftmul@p+3),f,b
	movf	low(___ftmul@a+1),w,b
	mulwf	low(___ftmul@b+0),b
	movf	0FF3h,w,c
	addwf	low(___ftmul@p+1),f,b
	movf	0FF4h,w,c
	addwfc	low(___ftmul@p+2),f,b
	movlw	0
	addwfc	low(___ftmul@p+3),f,b
	; the top bit to bit 31; p+1 is the guard byte
	btfsc	low(___ftmul@p+3),7,b
	bra	___ftmul_top
	bcf	0FD8h,0,c
	rlcf	low(___ftmul@p+0),f,b
	rlcf	low(___ftmul@p+1),f,b
	rlcf	low(___ftmul@p+2),f,b
	rlcf	low(___ftmul@p+3),f,b
	bra	___ftmul_round
___ftmul_top:
	incf	low(___ftmul@el),f,b
	movlw	0
	addwfc	low(___ftmul@eh),f,b
___ftmul_round:
	btfss	low(___ftmul@p+1),7,b
	bra	___ftmul_pack
	incf	low(___ftmul@p+2),f,b
	movlw	0
	addwfc	low(___ftmul@p+3),f,b
	bnc	___ftmul_pack
	bsf	low(___ftmul@p+3),7,b
	incf	low(___ftmul@el),f,b
	movlw	0
	addwfc	low(___ftmul@eh),f,b
___ftmul_pack:
	; the exponent e = eh:el must lie in 1..254
	btfsc	low(___ftmul@eh),7,b
	bra	___ftmul_zero
	movf	low(___ftmul@eh),w,b
	bnz	___ftmul_inf
	movf	low(___ftmul@el),w,b
	bz	___ftmul_zero
	incf	low(___ftmul@el),w,b
	bz	___ftmul_inf
	movf	low(___ftmul@p+2),w,b
	movwf	low(?___ftmul+0),b
	bcf	low(___ftmul@p+3),7,b
	bcf	0FD8h,0,c
	rrcf	low(___ftmul@el),w,b
	movwf	low(?___ftmul+2),b
	btfsc	0FD8h,0,c
	bsf	low(___ftmul@p+3),7,b
	movf	low(___ftmul@p+3),w,b
	movwf	low(?___ftmul+1),b
	movf	low(___ftmul@sg),w,b
	andlw	80h
	iorwf	low(?___ftmul+2),f,b
	return
___ftmul_inf:
	clrf	low(?___ftmul+0),b
	movlw	80h
	movwf	low(?___ftmul+1),b
	movf	low(___ftmul@sg),w,b
	andlw	80h
	iorlw	7Fh
	movwf	low(?___ftmul+2),b
	return
___ftmul_zero:
	clrf	low(?___ftmul+0),b
	clrf	low(?___ftmul+1),b
	clrf	low(?___ftmul+2),b
	return
