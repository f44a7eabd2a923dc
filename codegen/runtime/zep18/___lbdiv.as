; scratch: r:1 n:1
; calls: none
; The quotient of the unsigned byte division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___lbdiv)
	movwf	low(___lbdiv@a),b
	clrf	low(___lbdiv@r),b
	movlw	8
	movwf	low(___lbdiv@n),b
___lbdiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___lbdiv@a),f,b
	rlcf	low(___lbdiv@r),f,b
	movf	low(___lbdiv@b),w,b
	subwf	low(___lbdiv@r),w,b
	bnc	___lbdiv_next
	movwf	low(___lbdiv@r),b
	bsf	low(___lbdiv@a),0,b
___lbdiv_next:
	decfsz	low(___lbdiv@n),f,b
	bra	___lbdiv_loop
	movf	low(___lbdiv@a),w,b
	return
