; scratch: r:3 n:1
; calls: none
; The remainder of the unsigned word division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a). By zero: the quotient
; all ones, the remainder the dividend.
	movlb	high(?___lwmod)
	clrf	low(___lwmod@r),b
	clrf	low(___lwmod@r+1),b
	clrf	low(___lwmod@r+2),b
	movlw	16
	movwf	low(___lwmod@n),b
___lwmod_loop:
	bcf	0xFD8,0,c
	rlcf	low(___lwmod@a),f,b
	rlcf	low(___lwmod@a+1),f,b
	rlcf	low(___lwmod@r),f,b
	rlcf	low(___lwmod@r+1),f,b
	rlcf	low(___lwmod@r+2),f,b
	movf	low(___lwmod@b),w,b
	subwf	low(___lwmod@r),f,b
	movf	low(___lwmod@b+1),w,b
	subwfb	low(___lwmod@r+1),f,b
	movlw	0
	subwfb	low(___lwmod@r+2),f,b
	bc	___lwmod_fits
	movf	low(___lwmod@b),w,b
	addwf	low(___lwmod@r),f,b
	movf	low(___lwmod@b+1),w,b
	addwfc	low(___lwmod@r+1),f,b
	movlw	0
	addwfc	low(___lwmod@r+2),f,b
	bra	___lwmod_next
___lwmod_fits:
	bsf	low(___lwmod@a),0,b
___lwmod_next:
	decfsz	low(___lwmod@n),f,b
	bra	___lwmod_loop
	movf	low(___lwmod@r),w,b
	movwf	low(?___lwmod),b
	movf	low(___lwmod@r+1),w,b
	movwf	low(?___lwmod+1),b
	return
