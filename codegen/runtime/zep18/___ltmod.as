; scratch: r:3 n:1
; calls: none
; The remainder of the unsigned 24-bit division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___ltmod)
	clrf	low(___ltmod@r),b
	clrf	low(___ltmod@r+1),b
	clrf	low(___ltmod@r+2),b
	movlw	24
	movwf	low(___ltmod@n),b
___ltmod_loop:
	rlcf	low(___ltmod@a),f,b
	rlcf	low(___ltmod@a+1),f,b
	rlcf	low(___ltmod@a+2),f,b
	rlcf	low(___ltmod@r),f,b
	rlcf	low(___ltmod@r+1),f,b
	rlcf	low(___ltmod@r+2),f,b
	movf	low(___ltmod@b),w,b
	subwf	low(___ltmod@r),w,b
	movf	low(___ltmod@b+1),w,b
	subwfb	low(___ltmod@r+1),w,b
	movf	low(___ltmod@b+2),w,b
	subwfb	low(___ltmod@r+2),w,b
	bnc	___ltmod_next
	movf	low(___ltmod@b),w,b
	subwf	low(___ltmod@r),f,b
	movf	low(___ltmod@b+1),w,b
	subwfb	low(___ltmod@r+1),f,b
	movf	low(___ltmod@b+2),w,b
	subwfb	low(___ltmod@r+2),f,b
___ltmod_next:
	decfsz	low(___ltmod@n),f,b
	bra	___ltmod_loop
	movf	low(___ltmod@r),w,b
	movwf	low(?___ltmod),b
	movf	low(___ltmod@r+1),w,b
	movwf	low(?___ltmod+1),b
	movf	low(___ltmod@r+2),w,b
	movwf	low(?___ltmod+2),b
	return
