; scratch: r:9 n:1
; calls: none
; The remainder of the unsigned 64-bit division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a). By zero: the quotient
; all ones, the remainder the dividend.
	movlb	high(?___lomod)
	clrf	low(___lomod@r),b
	clrf	low(___lomod@r+1),b
	clrf	low(___lomod@r+2),b
	clrf	low(___lomod@r+3),b
	clrf	low(___lomod@r+4),b
	clrf	low(___lomod@r+5),b
	clrf	low(___lomod@r+6),b
	clrf	low(___lomod@r+7),b
	clrf	low(___lomod@r+8),b
	movlw	64
	movwf	low(___lomod@n),b
___lomod_loop:
	bcf	0xFD8,0,c
	rlcf	low(___lomod@a),f,b
	rlcf	low(___lomod@a+1),f,b
	rlcf	low(___lomod@a+2),f,b
	rlcf	low(___lomod@a+3),f,b
	rlcf	low(___lomod@a+4),f,b
	rlcf	low(___lomod@a+5),f,b
	rlcf	low(___lomod@a+6),f,b
	rlcf	low(___lomod@a+7),f,b
	rlcf	low(___lomod@r),f,b
	rlcf	low(___lomod@r+1),f,b
	rlcf	low(___lomod@r+2),f,b
	rlcf	low(___lomod@r+3),f,b
	rlcf	low(___lomod@r+4),f,b
	rlcf	low(___lomod@r+5),f,b
	rlcf	low(___lomod@r+6),f,b
	rlcf	low(___lomod@r+7),f,b
	rlcf	low(___lomod@r+8),f,b
	movf	low(___lomod@b),w,b
	subwf	low(___lomod@r),f,b
	movf	low(___lomod@b+1),w,b
	subwfb	low(___lomod@r+1),f,b
	movf	low(___lomod@b+2),w,b
	subwfb	low(___lomod@r+2),f,b
	movf	low(___lomod@b+3),w,b
	subwfb	low(___lomod@r+3),f,b
	movf	low(___lomod@b+4),w,b
	subwfb	low(___lomod@r+4),f,b
	movf	low(___lomod@b+5),w,b
	subwfb	low(___lomod@r+5),f,b
	movf	low(___lomod@b+6),w,b
	subwfb	low(___lomod@r+6),f,b
	movf	low(___lomod@b+7),w,b
	subwfb	low(___lomod@r+7),f,b
	movlw	0
	subwfb	low(___lomod@r+8),f,b
	bc	___lomod_fits
	movf	low(___lomod@b),w,b
	addwf	low(___lomod@r),f,b
	movf	low(___lomod@b+1),w,b
	addwfc	low(___lomod@r+1),f,b
	movf	low(___lomod@b+2),w,b
	addwfc	low(___lomod@r+2),f,b
	movf	low(___lomod@b+3),w,b
	addwfc	low(___lomod@r+3),f,b
	movf	low(___lomod@b+4),w,b
	addwfc	low(___lomod@r+4),f,b
	movf	low(___lomod@b+5),w,b
	addwfc	low(___lomod@r+5),f,b
	movf	low(___lomod@b+6),w,b
	addwfc	low(___lomod@r+6),f,b
	movf	low(___lomod@b+7),w,b
	addwfc	low(___lomod@r+7),f,b
	movlw	0
	addwfc	low(___lomod@r+8),f,b
	bra	___lomod_next
___lomod_fits:
	bsf	low(___lomod@a),0,b
___lomod_next:
	decfsz	low(___lomod@n),f,b
	bra	___lomod_loop
	movf	low(___lomod@r),w,b
	movwf	low(?___lomod),b
	movf	low(___lomod@r+1),w,b
	movwf	low(?___lomod+1),b
	movf	low(___lomod@r+2),w,b
	movwf	low(?___lomod+2),b
	movf	low(___lomod@r+3),w,b
	movwf	low(?___lomod+3),b
	movf	low(___lomod@r+4),w,b
	movwf	low(?___lomod+4),b
	movf	low(___lomod@r+5),w,b
	movwf	low(?___lomod+5),b
	movf	low(___lomod@r+6),w,b
	movwf	low(?___lomod+6),b
	movf	low(___lomod@r+7),w,b
	movwf	low(?___lomod+7),b
	return
