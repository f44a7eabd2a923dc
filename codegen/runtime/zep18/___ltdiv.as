; scratch: r:3 n:1
; calls: none
; The quotient of the unsigned 24-bit division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___ltdiv)
	clrf	low(___ltdiv@r),b
	clrf	low(___ltdiv@r+1),b
	clrf	low(___ltdiv@r+2),b
	movlw	24
	movwf	low(___ltdiv@n),b
___ltdiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___ltdiv@a),f,b
	rlcf	low(___ltdiv@a+1),f,b
	rlcf	low(___ltdiv@a+2),f,b
	rlcf	low(___ltdiv@r),f,b
	rlcf	low(___ltdiv@r+1),f,b
	rlcf	low(___ltdiv@r+2),f,b
	movf	low(___ltdiv@b),w,b
	subwf	low(___ltdiv@r),w,b
	movf	low(___ltdiv@b+1),w,b
	subwfb	low(___ltdiv@r+1),w,b
	movf	low(___ltdiv@b+2),w,b
	subwfb	low(___ltdiv@r+2),w,b
	bnc	___ltdiv_next
	movf	low(___ltdiv@b),w,b
	subwf	low(___ltdiv@r),f,b
	movf	low(___ltdiv@b+1),w,b
	subwfb	low(___ltdiv@r+1),f,b
	movf	low(___ltdiv@b+2),w,b
	subwfb	low(___ltdiv@r+2),f,b
	bsf	low(___ltdiv@a),0,b
___ltdiv_next:
	decfsz	low(___ltdiv@n),f,b
	bra	___ltdiv_loop
	return
