; scratch: r:3 n:1
; calls: none
; The quotient of the unsigned word division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a). By zero: the quotient
; all ones, the remainder the dividend.
	movlb	high(?___lwdiv)
	clrf	low(___lwdiv@r),b
	clrf	low(___lwdiv@r+1),b
	clrf	low(___lwdiv@r+2),b
	movlw	16
	movwf	low(___lwdiv@n),b
___lwdiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___lwdiv@a),f,b
	rlcf	low(___lwdiv@a+1),f,b
	rlcf	low(___lwdiv@r),f,b
	rlcf	low(___lwdiv@r+1),f,b
	rlcf	low(___lwdiv@r+2),f,b
	movf	low(___lwdiv@b),w,b
	subwf	low(___lwdiv@r),f,b
	movf	low(___lwdiv@b+1),w,b
	subwfb	low(___lwdiv@r+1),f,b
	movlw	0
	subwfb	low(___lwdiv@r+2),f,b
	bc	___lwdiv_fits
	movf	low(___lwdiv@b),w,b
	addwf	low(___lwdiv@r),f,b
	movf	low(___lwdiv@b+1),w,b
	addwfc	low(___lwdiv@r+1),f,b
	movlw	0
	addwfc	low(___lwdiv@r+2),f,b
	bra	___lwdiv_next
___lwdiv_fits:
	bsf	low(___lwdiv@a),0,b
___lwdiv_next:
	decfsz	low(___lwdiv@n),f,b
	bra	___lwdiv_loop
	return
