; scratch: r:2 n:1
; calls: none
; The remainder of the unsigned byte division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a). By zero: the quotient
; all ones, the remainder the dividend.
	movlb	high(?___lbmod)
	movwf	low(___lbmod@a),b
	clrf	low(___lbmod@r),b
	clrf	low(___lbmod@r+1),b
	movlw	8
	movwf	low(___lbmod@n),b
___lbmod_loop:
	bcf	0xFD8,0,c
	rlcf	low(___lbmod@a),f,b
	rlcf	low(___lbmod@r),f,b
	rlcf	low(___lbmod@r+1),f,b
	movf	low(___lbmod@b),w,b
	subwf	low(___lbmod@r),f,b
	movlw	0
	subwfb	low(___lbmod@r+1),f,b
	bc	___lbmod_fits
	movf	low(___lbmod@b),w,b
	addwf	low(___lbmod@r),f,b
	movlw	0
	addwfc	low(___lbmod@r+1),f,b
	bra	___lbmod_next
___lbmod_fits:
	bsf	low(___lbmod@a),0,b
___lbmod_next:
	decfsz	low(___lbmod@n),f,b
	bra	___lbmod_loop
	movf	low(___lbmod@r),w,b
	movwf	low(___lbmod@a),b
	movf	low(___lbmod@a),w,b
	return
