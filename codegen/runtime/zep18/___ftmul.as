; scratch: el:1 eh:1 sg:1 p:4
; calls: none
; 24-bit a * b, rounded to nearest, halves away from zero. An exponent
; field of 0 reads as zero; a result below the smallest normal is +0, one
; beyond the largest is infinity.
	movlb	high(___ftmul@a)
	movf	(___ftmul@a+2)&0ffh,w,b
	xorwf	(___ftmul@b+2)&0ffh,w,b
	movwf	(___ftmul@sg)&0ffh,b
	rlcf	(___ftmul@a+1)&0ffh,w,b
	rlcf	(___ftmul@a+2)&0ffh,w,b
	bz	___ftmul_zero
	movwf	(___ftmul@el)&0ffh,b
	rlcf	(___ftmul@b+1)&0ffh,w,b
	rlcf	(___ftmul@b+2)&0ffh,w,b
	bz	___ftmul_zero
	addwf	(___ftmul@el)&0ffh,f,b
	clrf	(___ftmul@eh)&0ffh,b
	rlcf	(___ftmul@eh)&0ffh,f,b
	movlw	127
	subwf	(___ftmul@el)&0ffh,f,b
	movlw	0
	subwfb	(___ftmul@eh)&0ffh,f,b
	bsf	(___ftmul@a+1)&0ffh,7,b
	bsf	(___ftmul@b+1)&0ffh,7,b
	; the 32-bit product p of the 16-bit mantissas
	movf	(___ftmul@a+0)&0ffh,w,b
	mulwf	(___ftmul@b+0)&0ffh,b
	movf	0FF3h,w,c
	movwf	(___ftmul@p+0)&0ffh,b
	movf	0FF4h,w,c
	movwf	(___ftmul@p+1)&0ffh,b
	movf	(___ftmul@a+1)&0ffh,w,b
	mulwf	(___ftmul@b+1)&0ffh,b
	movf	0FF3h,w,c
	movwf	(___ftmul@p+2)&0ffh,b
	movf	0FF4h,w,c
	movwf	(___ftmul@p+3)&0ffh,b
	movf	(___ftmul@a+0)&0ffh,w,b
	mulwf	(___ftmul@b+1)&0ffh,b
	movf	0FF3h,w,c
	addwf	(___ftmul@p+1)&0ffh,f,b
	movf	0FF4h,w,c
	addwfc	(___ftmul@p+2)&0ffh,f,b
	movlw	0
	addwfc	(___ftmul@p+3)&0ffh,f,b
	movf	(___ftmul@a+1)&0ffh,w,b
	mulwf	(___ftmul@b+0)&0ffh,b
	movf	0FF3h,w,c
	addwf	(___ftmul@p+1)&0ffh,f,b
	movf	0FF4h,w,c
	addwfc	(___ftmul@p+2)&0ffh,f,b
	movlw	0
	addwfc	(___ftmul@p+3)&0ffh,f,b
	; the top bit to bit 31; p+1 is the guard byte
	btfsc	(___ftmul@p+3)&0ffh,7,b
	bra	___ftmul_top
	bcf	0FD8h,0,c
	rlcf	(___ftmul@p+0)&0ffh,f,b
	rlcf	(___ftmul@p+1)&0ffh,f,b
	rlcf	(___ftmul@p+2)&0ffh,f,b
	rlcf	(___ftmul@p+3)&0ffh,f,b
	bra	___ftmul_round
___ftmul_top:
	incf	(___ftmul@el)&0ffh,f,b
	movlw	0
	addwfc	(___ftmul@eh)&0ffh,f,b
___ftmul_round:
	btfss	(___ftmul@p+1)&0ffh,7,b
	bra	___ftmul_pack
	incf	(___ftmul@p+2)&0ffh,f,b
	movlw	0
	addwfc	(___ftmul@p+3)&0ffh,f,b
	bnc	___ftmul_pack
	bsf	(___ftmul@p+3)&0ffh,7,b
	incf	(___ftmul@el)&0ffh,f,b
	movlw	0
	addwfc	(___ftmul@eh)&0ffh,f,b
___ftmul_pack:
	; the exponent e = eh:el must lie in 1..254
	btfsc	(___ftmul@eh)&0ffh,7,b
	bra	___ftmul_zero
	movf	(___ftmul@eh)&0ffh,w,b
	bnz	___ftmul_inf
	movf	(___ftmul@el)&0ffh,w,b
	bz	___ftmul_zero
	incf	(___ftmul@el)&0ffh,w,b
	bz	___ftmul_inf
	movf	(___ftmul@p+2)&0ffh,w,b
	movwf	(?___ftmul+0)&0ffh,b
	bcf	(___ftmul@p+3)&0ffh,7,b
	bcf	0FD8h,0,c
	rrcf	(___ftmul@el)&0ffh,w,b
	movwf	(?___ftmul+2)&0ffh,b
	btfsc	0FD8h,0,c
	bsf	(___ftmul@p+3)&0ffh,7,b
	movf	(___ftmul@p+3)&0ffh,w,b
	movwf	(?___ftmul+1)&0ffh,b
	movf	(___ftmul@sg)&0ffh,w,b
	andlw	80h
	iorwf	(?___ftmul+2)&0ffh,f,b
	return
___ftmul_inf:
	clrf	(?___ftmul+0)&0ffh,b
	movlw	80h
	movwf	(?___ftmul+1)&0ffh,b
	movf	(___ftmul@sg)&0ffh,w,b
	andlw	80h
	iorlw	7Fh
	movwf	(?___ftmul+2)&0ffh,b
	return
___ftmul_zero:
	clrf	(?___ftmul+0)&0ffh,b
	clrf	(?___ftmul+1)&0ffh,b
	clrf	(?___ftmul+2)&0ffh,b
	return
