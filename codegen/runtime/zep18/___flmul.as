; scratch: el:1 eh:1 sg:1 p:6
; calls: none
; IEEE single a * b, rounded to nearest-even. An exponent field of 0 reads
; as zero; a result below the smallest normal is +0, one beyond the largest
; is infinity.
	movlb	high(___flmul@a)
	movf	(___flmul@a+3)&0ffh,w,b
	xorwf	(___flmul@b+3)&0ffh,w,b
	movwf	(___flmul@sg)&0ffh,b
	rlcf	(___flmul@a+2)&0ffh,w,b
	rlcf	(___flmul@a+3)&0ffh,w,b
	bz	___flmul_zero
	movwf	(___flmul@el)&0ffh,b
	rlcf	(___flmul@b+2)&0ffh,w,b
	rlcf	(___flmul@b+3)&0ffh,w,b
	bz	___flmul_zero
	addwf	(___flmul@el)&0ffh,f,b
	clrf	(___flmul@eh)&0ffh,b
	rlcf	(___flmul@eh)&0ffh,f,b
	movlw	127
	subwf	(___flmul@el)&0ffh,f,b
	movlw	0
	subwfb	(___flmul@eh)&0ffh,f,b
	bsf	(___flmul@a+2)&0ffh,7,b
	bsf	(___flmul@b+2)&0ffh,7,b
	; the 48-bit product p of the 24-bit mantissas
	movf	(___flmul@a+0)&0ffh,w,b
	mulwf	(___flmul@b+0)&0ffh,b
	movf	0FF3h,w,c
	movwf	(___flmul@p+0)&0ffh,b
	movf	0FF4h,w,c
	movwf	(___flmul@p+1)&0ffh,b
	movf	(___flmul@a+1)&0ffh,w,b
	mulwf	(___flmul@b+1)&0ffh,b
	movf	0FF3h,w,c
	movwf	(___flmul@p+2)&0ffh,b
	movf	0FF4h,w,c
	movwf	(___flmul@p+3)&0ffh,b
	movf	(___flmul@a+2)&0ffh,w,b
	mulwf	(___flmul@b+2)&0ffh,b
	movf	0FF3h,w,c
	movwf	(___flmul@p+4)&0ffh,b
	movf	0FF4h,w,c
	movwf	(___flmul@p+5)&0ffh,b
	movf	(___flmul@a+0)&0ffh,w,b
	mulwf	(___flmul@b+1)&0ffh,b
	movf	0FF3h,w,c
	addwf	(___flmul@p+1)&0ffh,f,b
	movf	0FF4h,w,c
	addwfc	(___flmul@p+2)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@p+3)&0ffh,f,b
	addwfc	(___flmul@p+4)&0ffh,f,b
	addwfc	(___flmul@p+5)&0ffh,f,b
	movf	(___flmul@a+1)&0ffh,w,b
	mulwf	(___flmul@b+0)&0ffh,b
	movf	0FF3h,w,c
	addwf	(___flmul@p+1)&0ffh,f,b
	movf	0FF4h,w,c
	addwfc	(___flmul@p+2)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@p+3)&0ffh,f,b
	addwfc	(___flmul@p+4)&0ffh,f,b
	addwfc	(___flmul@p+5)&0ffh,f,b
	movf	(___flmul@a+0)&0ffh,w,b
	mulwf	(___flmul@b+2)&0ffh,b
	movf	0FF3h,w,c
	addwf	(___flmul@p+2)&0ffh,f,b
	movf	0FF4h,w,c
	addwfc	(___flmul@p+3)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@p+4)&0ffh,f,b
	addwfc	(___flmul@p+5)&0ffh,f,b
	movf	(___flmul@a+2)&0ffh,w,b
	mulwf	(___flmul@b+0)&0ffh,b
	movf	0FF3h,w,c
	addwf	(___flmul@p+2)&0ffh,f,b
	movf	0FF4h,w,c
	addwfc	(___flmul@p+3)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@p+4)&0ffh,f,b
	addwfc	(___flmul@p+5)&0ffh,f,b
	movf	(___flmul@a+1)&0ffh,w,b
	mulwf	(___flmul@b+2)&0ffh,b
	movf	0FF3h,w,c
	addwf	(___flmul@p+3)&0ffh,f,b
	movf	0FF4h,w,c
	addwfc	(___flmul@p+4)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@p+5)&0ffh,f,b
	movf	(___flmul@a+2)&0ffh,w,b
	mulwf	(___flmul@b+1)&0ffh,b
	movf	0FF3h,w,c
	addwf	(___flmul@p+3)&0ffh,f,b
	movf	0FF4h,w,c
	addwfc	(___flmul@p+4)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@p+5)&0ffh,f,b
	; the top bit to bit 47
	btfsc	(___flmul@p+5)&0ffh,7,b
	bra	___flmul_top
	bcf	0FD8h,0,c
	rlcf	(___flmul@p+0)&0ffh,f,b
	rlcf	(___flmul@p+1)&0ffh,f,b
	rlcf	(___flmul@p+2)&0ffh,f,b
	rlcf	(___flmul@p+3)&0ffh,f,b
	rlcf	(___flmul@p+4)&0ffh,f,b
	rlcf	(___flmul@p+5)&0ffh,f,b
	bra	___flmul_sticky
___flmul_top:
	incf	(___flmul@el)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@eh)&0ffh,f,b
___flmul_sticky:
	movf	(___flmul@p+0)&0ffh,w,b
	iorwf	(___flmul@p+1)&0ffh,w,b
	btfss	0FD8h,2,c
	bsf	(___flmul@p+2)&0ffh,0,b
	; nearest, ties to even, on the guard byte p+2
	movlw	80h
	cpfsgt	(___flmul@p+2)&0ffh,b
	bra	___flmul_notabove
	bra	___flmul_up
___flmul_notabove:
	cpfseq	(___flmul@p+2)&0ffh,b
	bra	___flmul_pack
	btfss	(___flmul@p+3)&0ffh,0,b
	bra	___flmul_pack
___flmul_up:
	incf	(___flmul@p+3)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@p+4)&0ffh,f,b
	addwfc	(___flmul@p+5)&0ffh,f,b
	bnc	___flmul_pack
	bsf	(___flmul@p+5)&0ffh,7,b
	incf	(___flmul@el)&0ffh,f,b
	movlw	0
	addwfc	(___flmul@eh)&0ffh,f,b
___flmul_pack:
	; the exponent e = eh:el must lie in 1..254
	btfsc	(___flmul@eh)&0ffh,7,b
	bra	___flmul_zero
	movf	(___flmul@eh)&0ffh,w,b
	bnz	___flmul_inf
	movf	(___flmul@el)&0ffh,w,b
	bz	___flmul_zero
	incf	(___flmul@el)&0ffh,w,b
	bz	___flmul_inf
	movf	(___flmul@p+3)&0ffh,w,b
	movwf	(?___flmul+0)&0ffh,b
	movf	(___flmul@p+4)&0ffh,w,b
	movwf	(?___flmul+1)&0ffh,b
	bcf	(___flmul@p+5)&0ffh,7,b
	bcf	0FD8h,0,c
	rrcf	(___flmul@el)&0ffh,w,b
	movwf	(?___flmul+3)&0ffh,b
	btfsc	0FD8h,0,c
	bsf	(___flmul@p+5)&0ffh,7,b
	movf	(___flmul@p+5)&0ffh,w,b
	movwf	(?___flmul+2)&0ffh,b
	movf	(___flmul@sg)&0ffh,w,b
	andlw	80h
	iorwf	(?___flmul+3)&0ffh,f,b
	return
___flmul_inf:
	clrf	(?___flmul+0)&0ffh,b
	clrf	(?___flmul+1)&0ffh,b
	movlw	80h
	movwf	(?___flmul+2)&0ffh,b
	movf	(___flmul@sg)&0ffh,w,b
	andlw	80h
	iorlw	7Fh
	movwf	(?___flmul+3)&0ffh,b
	return
___flmul_zero:
	clrf	(?___flmul+0)&0ffh,b
	clrf	(?___flmul+1)&0ffh,b
	clrf	(?___flmul+2)&0ffh,b
	clrf	(?___flmul+3)&0ffh,b
	return
