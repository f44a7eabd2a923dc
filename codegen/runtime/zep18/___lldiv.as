; scratch: r:4 n:1
; calls: none
; The quotient of the unsigned long division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___lldiv)
	clrf	low(___lldiv@r),b
	clrf	low(___lldiv@r+1),b
	clrf	low(___lldiv@r+2),b
	clrf	low(___lldiv@r+3),b
	movlw	32
	movwf	low(___lldiv@n),b
___lldiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___lldiv@a),f,b
	rlcf	low(___lldiv@a+1),f,b
	rlcf	low(___lldiv@a+2),f,b
	rlcf	low(___lldiv@a+3),f,b
	rlcf	low(___lldiv@r),f,b
	rlcf	low(___lldiv@r+1),f,b
	rlcf	low(___lldiv@r+2),f,b
	rlcf	low(___lldiv@r+3),f,b
	movf	low(___lldiv@b),w,b
	subwf	low(___lldiv@r),w,b
	movf	low(___lldiv@b+1),w,b
	subwfb	low(___lldiv@r+1),w,b
	movf	low(___lldiv@b+2),w,b
	subwfb	low(___lldiv@r+2),w,b
	movf	low(___lldiv@b+3),w,b
	subwfb	low(___lldiv@r+3),w,b
	bnc	___lldiv_next
	movf	low(___lldiv@b),w,b
	subwf	low(___lldiv@r),f,b
	movf	low(___lldiv@b+1),w,b
	subwfb	low(___lldiv@r+1),f,b
	movf	low(___lldiv@b+2),w,b
	subwfb	low(___lldiv@r+2),f,b
	movf	low(___lldiv@b+3),w,b
	subwfb	low(___lldiv@r+3),f,b
	bsf	low(___lldiv@a),0,b
___lldiv_next:
	decfsz	low(___lldiv@n),f,b
	bra	___lldiv_loop
	return
