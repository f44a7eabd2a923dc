; scratch: e:1 s:1
; calls: none
; The signed 64-bit a as a 32-bit float, rounded to nearest-even.
	movlb	high(?___xotofl)
	movf	low(___xotofl@a+7),w,b
	movwf	low(___xotofl@s),b
	btfss	low(___xotofl@s),7,b
	bra	___xotofl_abs
	comf	low(___xotofl@a+0),f,b
	comf	low(___xotofl@a+1),f,b
	comf	low(___xotofl@a+2),f,b
	comf	low(___xotofl@a+3),f,b
	comf	low(___xotofl@a+4),f,b
	comf	low(___xotofl@a+5),f,b
	comf	low(___xotofl@a+6),f,b
	comf	low(___xotofl@a+7),f,b
	incf	low(___xotofl@a+0),f,b
	movlw	0
	addwfc	low(___xotofl@a+1),f,b
	addwfc	low(___xotofl@a+2),f,b
	addwfc	low(___xotofl@a+3),f,b
	addwfc	low(___xotofl@a+4),f,b
	addwfc	low(___xotofl@a+5),f,b
	addwfc	low(___xotofl@a+6),f,b
	addwfc	low(___xotofl@a+7),f,b
___xotofl_abs:
	movf	low(___xotofl@a+0),w,b
	iorwf	low(___xotofl@a+1),w,b
	iorwf	low(___xotofl@a+2),w,b
	iorwf	low(___xotofl@a+3),w,b
	iorwf	low(___xotofl@a+4),w,b
	iorwf	low(___xotofl@a+5),w,b
	iorwf	low(___xotofl@a+6),w,b
	iorwf	low(___xotofl@a+7),w,b
	bz	___xotofl_zero
	movlw	190
	movwf	low(___xotofl@e),b
___xotofl_bytes:
	tstfsz	low(___xotofl@a+7),b
	bra	___xotofl_bits
	movf	low(___xotofl@a+6),w,b
	movwf	low(___xotofl@a+7),b
	movf	low(___xotofl@a+5),w,b
	movwf	low(___xotofl@a+6),b
	movf	low(___xotofl@a+4),w,b
	movwf	low(___xotofl@a+5),b
	movf	low(___xotofl@a+3),w,b
	movwf	low(___xotofl@a+4),b
	movf	low(___xotofl@a+2),w,b
	movwf	low(___xotofl@a+3),b
	movf	low(___xotofl@a+1),w,b
	movwf	low(___xotofl@a+2),b
	movf	low(___xotofl@a+0),w,b
	movwf	low(___xotofl@a+1),b
	clrf	low(___xotofl@a+0),b
	movlw	8
	subwf	low(___xotofl@e),f,b
	bra	___xotofl_bytes
___xotofl_bits:
	btfsc	low(___xotofl@a+7),7,b
	bra	___xotofl_sticky
	bcf	0FD8h,0,c
	rlcf	low(___xotofl@a+0),f,b
	rlcf	low(___xotofl@a+1),f,b
	rlcf	low(___xotofl@a+2),f,b
	rlcf	low(___xotofl@a+3),f,b
	rlcf	low(___xotofl@a+4),f,b
	rlcf	low(___xotofl@a+5),f,b
	rlcf	low(___xotofl@a+6),f,b
	rlcf	low(___xotofl@a+7),f,b
	decf	low(___xotofl@e),f,b
	bra	___xotofl_bits
___xotofl_sticky:
	; the mantissa a+7..a+5, the guard byte a+4 with the lower bytes' sticky bit
	movf	low(___xotofl@a+0),w,b
	iorwf	low(___xotofl@a+1),w,b
	iorwf	low(___xotofl@a+2),w,b
	iorwf	low(___xotofl@a+3),w,b
	btfss	0FD8h,2,c
	bsf	low(___xotofl@a+4),0,b
	movlw	80h
	cpfsgt	low(___xotofl@a+4),b
	bra	___xotofl_notabove
	bra	___xotofl_up
___xotofl_notabove:
	cpfseq	low(___xotofl@a+4),b
	bra	___xotofl_pack
	btfss	low(___xotofl@a+5),0,b
	bra	___xotofl_pack
___xotofl_up:
	incf	low(___xotofl@a+5),f,b
	movlw	0
	addwfc	low(___xotofl@a+6),f,b
	addwfc	low(___xotofl@a+7),f,b
	bnc	___xotofl_pack
	bsf	low(___xotofl@a+7),7,b
	incf	low(___xotofl@e),f,b
___xotofl_pack:
	movf	low(___xotofl@a+5),w,b
	movwf	low(?___xotofl+0),b
	movf	low(___xotofl@a+6),w,b
	movwf	low(?___xotofl+1),b
	bcf	low(___xotofl@a+7),7,b
	bcf	0FD8h,0,c
	rrcf	low(___xotofl@e),w,b
	movwf	low(?___xotofl+3),b
	btfsc	0FD8h,0,c
	bsf	low(___xotofl@a+7),7,b
	movf	low(___xotofl@a+7),w,b
	movwf	low(?___xotofl+2),b
	btfsc	low(___xotofl@s),7,b
	bsf	low(?___xotofl+3),7,b
	return
___xotofl_zero:
	clrf	low(?___xotofl+0),b
	clrf	low(?___xotofl+1),b
	clrf	low(?___xotofl+2),b
	clrf	low(?___xotofl+3),b
	return
