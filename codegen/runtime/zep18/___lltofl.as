; scratch: e:1
; calls: none
; The unsigned long a as a 32-bit float, rounded to nearest-even.
	movlb	high(?___lltofl)
	movf	low(___lltofl@a+0),w,b
	iorwf	low(___lltofl@a+1),w,b
	iorwf	low(___lltofl@a+2),w,b
	iorwf	low(___lltofl@a+3),w,b
	bz	___lltofl_zero
	movlw	158
	movwf	low(___lltofl@e),b
___lltofl_bytes:
	tstfsz	low(___lltofl@a+3),b
	bra	___lltofl_bits
	movf	low(___lltofl@a+2),w,b
	movwf	low(___lltofl@a+3),b
	movf	low(___lltofl@a+1),w,b
	movwf	low(___lltofl@a+2),b
	movf	low(___lltofl@a+0),w,b
	movwf	low(___lltofl@a+1),b
	clrf	low(___lltofl@a+0),b
	movlw	8
	subwf	low(___lltofl@e),f,b
	bra	___lltofl_bytes
___lltofl_bits:
	btfsc	low(___lltofl@a+3),7,b
	bra	___lltofl_round
	bcf	0FD8h,0,c
	rlcf	low(___lltofl@a+0),f,b
	rlcf	low(___lltofl@a+1),f,b
	rlcf	low(___lltofl@a+2),f,b
	rlcf	low(___lltofl@a+3),f,b
	decf	low(___lltofl@e),f,b
	bra	___lltofl_bits
___lltofl_round:
	; the mantissa a+3..a+1, the guard byte a+0
	movlw	80h
	cpfsgt	low(___lltofl@a+0),b
	bra	___lltofl_notabove
	bra	___lltofl_up
___lltofl_notabove:
	cpfseq	low(___lltofl@a+0),b
	bra	___lltofl_pack
	btfss	low(___lltofl@a+1),0,b
	bra	___lltofl_pack
___lltofl_up:
	incf	low(___lltofl@a+1),f,b
	movlw	0
	addwfc	low(___lltofl@a+2),f,b
	addwfc	low(___lltofl@a+3),f,b
	bnc	___lltofl_pack
	bsf	low(___lltofl@a+3),7,b
	incf	low(___lltofl@e),f,b
___lltofl_pack:
	; the result overlays a: each byte is read before it is written
	movf	low(___lltofl@a+1),w,b
	movwf	low(?___lltofl+0),b
	movf	low(___lltofl@a+2),w,b
	movwf	low(?___lltofl+1),b
	bcf	low(___lltofl@a+3),7,b
	btfsc	low(___lltofl@e),0,b
	bsf	low(___lltofl@a+3),7,b
	movf	low(___lltofl@a+3),w,b
	movwf	low(?___lltofl+2),b
	bcf	0FD8h,0,c
	rrcf	low(___lltofl@e),w,b
	movwf	low(?___lltofl+3),b
	return
___lltofl_zero:
	return
