; scratch: e:1 n:1 s:1
; calls: none
; a to a long, truncated toward zero: a positive value below 2^32 gives
; its unsigned bits (for an unsigned long), any other magnitude of 2^31
; and more 0x80000000. The 32-bit form's steps on a mantissa of 0:a without
; calling ___fltol, whose parameter is a double of the program's size;
; e is read before the result's top byte is written.
	movlb	high(?___fttol)
	movf	low(___fttol@a+2),w,b
	movwf	low(___fttol@s),b
	rlcf	low(___fttol@a+1),w,b
	rlcf	low(___fttol@a+2),w,b
	movwf	low(___fttol@e),b
	movlw	127
	subwf	low(___fttol@e),w,b
	bnc	___fttol_zero
	movlw	159
	subwf	low(___fttol@e),w,b
	bc	___fttol_big
	; from 2^31 up to 2^32 only a positive value fits: an unsigned long's
	movlw	158
	subwf	low(___fttol@e),w,b
	bnc	___fttol_fits
	btfsc	low(___fttol@s),7,b
	bra	___fttol_big
___fttol_fits:
	movf	low(___fttol@a+1),w,b
	iorlw	80h
	movwf	low(?___fttol+2),b
	movf	low(___fttol@a+0),w,b
	movwf	low(?___fttol+1),b
	clrf	low(?___fttol+0),b
	movlw	150
	subwf	low(___fttol@e),w,b
	movwf	low(___fttol@n),b
	clrf	low(?___fttol+3),b
	bnc	___fttol_right
	movf	low(___fttol@n),f,b
	bz	___fttol_sign
___fttol_left:
	bcf	0FD8h,0,c
	rlcf	low(?___fttol+0),f,b
	rlcf	low(?___fttol+1),f,b
	rlcf	low(?___fttol+2),f,b
	rlcf	low(?___fttol+3),f,b
	decfsz	low(___fttol@n),f,b
	bra	___fttol_left
	bra	___fttol_sign
___fttol_right:
	sublw	0
	movwf	low(___fttol@n),b
___fttol_bytes:
	movlw	8
	subwf	low(___fttol@n),w,b
	bnc	___fttol_bits
	movwf	low(___fttol@n),b
	movf	low(?___fttol+1),w,b
	movwf	low(?___fttol+0),b
	movf	low(?___fttol+2),w,b
	movwf	low(?___fttol+1),b
	clrf	low(?___fttol+2),b
	bra	___fttol_bytes
___fttol_bits:
	tstfsz	low(___fttol@n),b
	bra	___fttol_bitloop
	bra	___fttol_sign
___fttol_bitloop:
	bcf	0FD8h,0,c
	rrcf	low(?___fttol+2),f,b
	rrcf	low(?___fttol+1),f,b
	rrcf	low(?___fttol+0),f,b
	decfsz	low(___fttol@n),f,b
	bra	___fttol_bitloop
___fttol_sign:
	btfss	low(___fttol@s),7,b
	return
	comf	low(?___fttol+0),f,b
	comf	low(?___fttol+1),f,b
	comf	low(?___fttol+2),f,b
	comf	low(?___fttol+3),f,b
	incf	low(?___fttol+0),f,b
	movlw	0
	addwfc	low(?___fttol+1),f,b
	addwfc	low(?___fttol+2),f,b
	addwfc	low(?___fttol+3),f,b
	return
___fttol_big:
	clrf	low(?___fttol+0),b
	clrf	low(?___fttol+1),b
	clrf	low(?___fttol+2),b
	movlw	80h
	movwf	low(?___fttol+3),b
	return
___fttol_zero:
	clrf	low(?___fttol+0),b
	clrf	low(?___fttol+1),b
	clrf	low(?___fttol+2),b
	clrf	low(?___fttol+3),b
	return
