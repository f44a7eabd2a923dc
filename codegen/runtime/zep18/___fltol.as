; scratch: e:1 n:1 s:1
; calls: none
; a to a long, truncated toward zero: a positive value below 2^32 gives
; its unsigned bits (for an unsigned long), any other magnitude of 2^31
; and more 0x80000000.
	movlb	high(?___fltol)
	movf	low(___fltol@a+3),w,b
	movwf	low(___fltol@s),b
	rlcf	low(___fltol@a+2),w,b
	rlcf	low(___fltol@a+3),w,b
	movwf	low(___fltol@e),b
	movlw	127
	subwf	low(___fltol@e),w,b
	bnc	___fltol_zero
	movlw	159
	subwf	low(___fltol@e),w,b
	bc	___fltol_big
	; from 2^31 up to 2^32 only a positive value fits: an unsigned long's
	movlw	158
	subwf	low(___fltol@e),w,b
	bnc	___fltol_fits
	btfsc	low(___fltol@s),7,b
	bra	___fltol_big
___fltol_fits:
	movf	low(___fltol@a+0),w,b
	movwf	low(?___fltol+0),b
	movf	low(___fltol@a+1),w,b
	movwf	low(?___fltol+1),b
	movf	low(___fltol@a+2),w,b
	iorlw	80h
	movwf	low(?___fltol+2),b
	clrf	low(?___fltol+3),b
	movlw	150
	subwf	low(___fltol@e),w,b
	bnc	___fltol_right
	movwf	low(___fltol@n),b
	bz	___fltol_sign
___fltol_left:
	bcf	0FD8h,0,c
	rlcf	low(?___fltol+0),f,b
	rlcf	low(?___fltol+1),f,b
	rlcf	low(?___fltol+2),f,b
	rlcf	low(?___fltol+3),f,b
	decfsz	low(___fltol@n),f,b
	bra	___fltol_left
	bra	___fltol_sign
___fltol_right:
	sublw	0
	movwf	low(___fltol@n),b
___fltol_bytes:
	movlw	8
	subwf	low(___fltol@n),w,b
	bnc	___fltol_bits
	movwf	low(___fltol@n),b
	movf	low(?___fltol+1),w,b
	movwf	low(?___fltol+0),b
	movf	low(?___fltol+2),w,b
	movwf	low(?___fltol+1),b
	clrf	low(?___fltol+2),b
	bra	___fltol_bytes
___fltol_bits:
	tstfsz	low(___fltol@n),b
	bra	___fltol_bitloop
	bra	___fltol_sign
___fltol_bitloop:
	bcf	0FD8h,0,c
	rrcf	low(?___fltol+2),f,b
	rrcf	low(?___fltol+1),f,b
	rrcf	low(?___fltol+0),f,b
	decfsz	low(___fltol@n),f,b
	bra	___fltol_bitloop
___fltol_sign:
	btfss	low(___fltol@s),7,b
	return
	comf	low(?___fltol+0),f,b
	comf	low(?___fltol+1),f,b
	comf	low(?___fltol+2),f,b
	comf	low(?___fltol+3),f,b
	incf	low(?___fltol+0),f,b
	movlw	0
	addwfc	low(?___fltol+1),f,b
	addwfc	low(?___fltol+2),f,b
	addwfc	low(?___fltol+3),f,b
	return
___fltol_big:
	clrf	low(?___fltol+0),b
	clrf	low(?___fltol+1),b
	clrf	low(?___fltol+2),b
	movlw	80h
	movwf	low(?___fltol+3),b
	return
___fltol_zero:
	clrf	low(?___fltol+0),b
	clrf	low(?___fltol+1),b
	clrf	low(?___fltol+2),b
	clrf	low(?___fltol+3),b
	return
