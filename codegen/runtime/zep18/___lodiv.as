; scratch: r:8 n:1
; calls: none
; The quotient of the unsigned 64-bit division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___lodiv)
	clrf	low(___lodiv@r),b
	clrf	low(___lodiv@r+1),b
	clrf	low(___lodiv@r+2),b
	clrf	low(___lodiv@r+3),b
	clrf	low(___lodiv@r+4),b
	clrf	low(___lodiv@r+5),b
	clrf	low(___lodiv@r+6),b
	clrf	low(___lodiv@r+7),b
	movlw	64
	movwf	low(___lodiv@n),b
___lodiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___lodiv@a),f,b
	rlcf	low(___lodiv@a+1),f,b
	rlcf	low(___lodiv@a+2),f,b
	rlcf	low(___lodiv@a+3),f,b
	rlcf	low(___lodiv@a+4),f,b
	rlcf	low(___lodiv@a+5),f,b
	rlcf	low(___lodiv@a+6),f,b
	rlcf	low(___lodiv@a+7),f,b
	rlcf	low(___lodiv@r),f,b
	rlcf	low(___lodiv@r+1),f,b
	rlcf	low(___lodiv@r+2),f,b
	rlcf	low(___lodiv@r+3),f,b
	rlcf	low(___lodiv@r+4),f,b
	rlcf	low(___lodiv@r+5),f,b
	rlcf	low(___lodiv@r+6),f,b
	rlcf	low(___lodiv@r+7),f,b
	movf	low(___lodiv@b),w,b
	subwf	low(___lodiv@r),w,b
	movf	low(___lodiv@b+1),w,b
	subwfb	low(___lodiv@r+1),w,b
	movf	low(___lodiv@b+2),w,b
	subwfb	low(___lodiv@r+2),w,b
	movf	low(___lodiv@b+3),w,b
	subwfb	low(___lodiv@r+3),w,b
	movf	low(___lodiv@b+4),w,b
	subwfb	low(___lodiv@r+4),w,b
	movf	low(___lodiv@b+5),w,b
	subwfb	low(___lodiv@r+5),w,b
	movf	low(___lodiv@b+6),w,b
	subwfb	low(___lodiv@r+6),w,b
	movf	low(___lodiv@b+7),w,b
	subwfb	low(___lodiv@r+7),w,b
	bnc	___lodiv_next
	movf	low(___lodiv@b),w,b
	subwf	low(___lodiv@r),f,b
	movf	low(___lodiv@b+1),w,b
	subwfb	low(___lodiv@r+1),f,b
	movf	low(___lodiv@b+2),w,b
	subwfb	low(___lodiv@r+2),f,b
	movf	low(___lodiv@b+3),w,b
	subwfb	low(___lodiv@r+3),f,b
	movf	low(___lodiv@b+4),w,b
	subwfb	low(___lodiv@r+4),f,b
	movf	low(___lodiv@b+5),w,b
	subwfb	low(___lodiv@r+5),f,b
	movf	low(___lodiv@b+6),w,b
	subwfb	low(___lodiv@r+6),f,b
	movf	low(___lodiv@b+7),w,b
	subwfb	low(___lodiv@r+7),f,b
	bsf	low(___lodiv@a),0,b
___lodiv_next:
	decfsz	low(___lodiv@n),f,b
	bra	___lodiv_loop
	return
