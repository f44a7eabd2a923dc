; scratch: r:2 n:1
; calls: none
; The quotient of the unsigned word division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___lwdiv)
	clrf	low(___lwdiv@r),b
	clrf	low(___lwdiv@r+1),b
	movlw	16
	movwf	low(___lwdiv@n),b
___lwdiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___lwdiv@a),f,b
	rlcf	low(___lwdiv@a+1),f,b
	rlcf	low(___lwdiv@r),f,b
	rlcf	low(___lwdiv@r+1),f,b
	movf	low(___lwdiv@b),w,b
	subwf	low(___lwdiv@r),w,b
	movf	low(___lwdiv@b+1),w,b
	subwfb	low(___lwdiv@r+1),w,b
	bnc	___lwdiv_next
; W holds the high byte of the difference: the low one is taken again
	movwf	low(___lwdiv@r+1),b
	movf	low(___lwdiv@b),w,b
	subwf	low(___lwdiv@r),f,b
	bsf	low(___lwdiv@a),0,b
___lwdiv_next:
	decfsz	low(___lwdiv@n),f,b
	bra	___lwdiv_loop
	return
