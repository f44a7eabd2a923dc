; scratch: e:1
; calls: none
; The unsigned 64-bit a as a 32-bit float, rounded to nearest-even.
	movlb	high(?___lotofl)
	movf	low(___lotofl@a+0),w,b
	iorwf	low(___lotofl@a+1),w,b
	iorwf	low(___lotofl@a+2),w,b
	iorwf	low(___lotofl@a+3),w,b
	iorwf	low(___lotofl@a+4),w,b
	iorwf	low(___lotofl@a+5),w,b
	iorwf	low(___lotofl@a+6),w,b
	iorwf	low(___lotofl@a+7),w,b
	bz	___lotofl_zero
	movlw	190
	movwf	low(___lotofl@e),b
___lotofl_bytes:
	tstfsz	low(___lotofl@a+7),b
	bra	___lotofl_bits
	movf	low(___lotofl@a+6),w,b
	movwf	low(___lotofl@a+7),b
	movf	low(___lotofl@a+5),w,b
	movwf	low(___lotofl@a+6),b
	movf	low(___lotofl@a+4),w,b
	movwf	low(___lotofl@a+5),b
	movf	low(___lotofl@a+3),w,b
	movwf	low(___lotofl@a+4),b
	movf	low(___lotofl@a+2),w,b
	movwf	low(___lotofl@a+3),b
	movf	low(___lotofl@a+1),w,b
	movwf	low(___lotofl@a+2),b
	movf	low(___lotofl@a+0),w,b
	movwf	low(___lotofl@a+1),b
	clrf	low(___lotofl@a+0),b
	movlw	8
	subwf	low(___lotofl@e),f,b
	bra	___lotofl_bytes
___lotofl_bits:
	btfsc	low(___lotofl@a+7),7,b
	bra	___lotofl_sticky
	bcf	0FD8h,0,c
	rlcf	low(___lotofl@a+0),f,b
	rlcf	low(___lotofl@a+1),f,b
	rlcf	low(___lotofl@a+2),f,b
	rlcf	low(___lotofl@a+3),f,b
	rlcf	low(___lotofl@a+4),f,b
	rlcf	low(___lotofl@a+5),f,b
	rlcf	low(___lotofl@a+6),f,b
	rlcf	low(___lotofl@a+7),f,b
	decf	low(___lotofl@e),f,b
	bra	___lotofl_bits
___lotofl_sticky:
	; the mantissa a+7..a+5, the guard byte a+4 with the lower bytes' sticky bit
	movf	low(___lotofl@a+0),w,b
	iorwf	low(___lotofl@a+1),w,b
	iorwf	low(___lotofl@a+2),w,b
	iorwf	low(___lotofl@a+3),w,b
	btfss	0FD8h,2,c
	bsf	low(___lotofl@a+4),0,b
	movlw	80h
	cpfsgt	low(___lotofl@a+4),b
	bra	___lotofl_notabove
	bra	___lotofl_up
___lotofl_notabove:
	cpfseq	low(___lotofl@a+4),b
	bra	___lotofl_pack
	btfss	low(___lotofl@a+5),0,b
	bra	___lotofl_pack
___lotofl_up:
	incf	low(___lotofl@a+5),f,b
	movlw	0
	addwfc	low(___lotofl@a+6),f,b
	addwfc	low(___lotofl@a+7),f,b
	bnc	___lotofl_pack
	bsf	low(___lotofl@a+7),7,b
	incf	low(___lotofl@e),f,b
___lotofl_pack:
	movf	low(___lotofl@a+5),w,b
	movwf	low(?___lotofl+0),b
	movf	low(___lotofl@a+6),w,b
	movwf	low(?___lotofl+1),b
	bcf	low(___lotofl@a+7),7,b
	bcf	0FD8h,0,c
	rrcf	low(___lotofl@e),w,b
	movwf	low(?___lotofl+3),b
	btfsc	0FD8h,0,c
	bsf	low(___lotofl@a+7),7,b
	movf	low(___lotofl@a+7),w,b
	movwf	low(?___lotofl+2),b
	return
___lotofl_zero:
	clrf	low(?___lotofl+0),b
	clrf	low(?___lotofl+1),b
	clrf	low(?___lotofl+2),b
	clrf	low(?___lotofl+3),b
	return
