; scratch: e:1 n:1
; calls: none
; a to a signed long, truncated toward zero; magnitudes of 2^31 and more
; give 0x80000000.
	movlb	high(___fltol@a)
	rlcf	(___fltol@a+2)&0ffh,w,b
	rlcf	(___fltol@a+3)&0ffh,w,b
	movwf	(___fltol@e)&0ffh,b
	movlw	127
	subwf	(___fltol@e)&0ffh,w,b
	bnc	___fltol_zero
	movlw	158
	subwf	(___fltol@e)&0ffh,w,b
	bc	___fltol_big
	movf	(___fltol@a+0)&0ffh,w,b
	movwf	(?___fltol+0)&0ffh,b
	movf	(___fltol@a+1)&0ffh,w,b
	movwf	(?___fltol+1)&0ffh,b
	movf	(___fltol@a+2)&0ffh,w,b
	iorlw	80h
	movwf	(?___fltol+2)&0ffh,b
	clrf	(?___fltol+3)&0ffh,b
	movlw	150
	subwf	(___fltol@e)&0ffh,w,b
	bnc	___fltol_right
	movwf	(___fltol@n)&0ffh,b
	bz	___fltol_sign
___fltol_left:
	bcf	0FD8h,0,c
	rlcf	(?___fltol+0)&0ffh,f,b
	rlcf	(?___fltol+1)&0ffh,f,b
	rlcf	(?___fltol+2)&0ffh,f,b
	rlcf	(?___fltol+3)&0ffh,f,b
	decfsz	(___fltol@n)&0ffh,f,b
	bra	___fltol_left
	bra	___fltol_sign
___fltol_right:
	sublw	0
	movwf	(___fltol@n)&0ffh,b
___fltol_bytes:
	movlw	8
	subwf	(___fltol@n)&0ffh,w,b
	bnc	___fltol_bits
	movwf	(___fltol@n)&0ffh,b
	movf	(?___fltol+1)&0ffh,w,b
	movwf	(?___fltol+0)&0ffh,b
	movf	(?___fltol+2)&0ffh,w,b
	movwf	(?___fltol+1)&0ffh,b
	clrf	(?___fltol+2)&0ffh,b
	bra	___fltol_bytes
___fltol_bits:
	tstfsz	(___fltol@n)&0ffh,b
	bra	___fltol_bitloop
	bra	___fltol_sign
___fltol_bitloop:
	bcf	0FD8h,0,c
	rrcf	(?___fltol+2)&0ffh,f,b
	rrcf	(?___fltol+1)&0ffh,f,b
	rrcf	(?___fltol+0)&0ffh,f,b
	decfsz	(___fltol@n)&0ffh,f,b
	bra	___fltol_bitloop
___fltol_sign:
	btfss	(___fltol@a+3)&0ffh,7,b
	return
	comf	(?___fltol+0)&0ffh,f,b
	comf	(?___fltol+1)&0ffh,f,b
	comf	(?___fltol+2)&0ffh,f,b
	comf	(?___fltol+3)&0ffh,f,b
	incf	(?___fltol+0)&0ffh,f,b
	movlw	0
	addwfc	(?___fltol+1)&0ffh,f,b
	addwfc	(?___fltol+2)&0ffh,f,b
	addwfc	(?___fltol+3)&0ffh,f,b
	return
___fltol_big:
	clrf	(?___fltol+0)&0ffh,b
	clrf	(?___fltol+1)&0ffh,b
	clrf	(?___fltol+2)&0ffh,b
	movlw	80h
	movwf	(?___fltol+3)&0ffh,b
	return
___fltol_zero:
	clrf	(?___fltol+0)&0ffh,b
	clrf	(?___fltol+1)&0ffh,b
	clrf	(?___fltol+2)&0ffh,b
	clrf	(?___fltol+3)&0ffh,b
	return
