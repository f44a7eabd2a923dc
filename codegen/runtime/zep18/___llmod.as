; scratch: r:4 n:1
; calls: none
; The remainder of the unsigned long division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___llmod)
	clrf	low(___llmod@r),b
	clrf	low(___llmod@r+1),b
	clrf	low(___llmod@r+2),b
	clrf	low(___llmod@r+3),b
	movlw	32
	movwf	low(___llmod@n),b
___llmod_loop:
	rlcf	low(___llmod@a),f,b
	rlcf	low(___llmod@a+1),f,b
	rlcf	low(___llmod@a+2),f,b
	rlcf	low(___llmod@a+3),f,b
	rlcf	low(___llmod@r),f,b
	rlcf	low(___llmod@r+1),f,b
	rlcf	low(___llmod@r+2),f,b
	rlcf	low(___llmod@r+3),f,b
	movf	low(___llmod@b),w,b
	subwf	low(___llmod@r),w,b
	movf	low(___llmod@b+1),w,b
	subwfb	low(___llmod@r+1),w,b
	movf	low(___llmod@b+2),w,b
	subwfb	low(___llmod@r+2),w,b
	movf	low(___llmod@b+3),w,b
	subwfb	low(___llmod@r+3),w,b
	bnc	___llmod_next
	movf	low(___llmod@b),w,b
	subwf	low(___llmod@r),f,b
	movf	low(___llmod@b+1),w,b
	subwfb	low(___llmod@r+1),f,b
	movf	low(___llmod@b+2),w,b
	subwfb	low(___llmod@r+2),f,b
	movf	low(___llmod@b+3),w,b
	subwfb	low(___llmod@r+3),f,b
___llmod_next:
	decfsz	low(___llmod@n),f,b
	bra	___llmod_loop
	movf	low(___llmod@r),w,b
	movwf	low(?___llmod),b
	movf	low(___llmod@r+1),w,b
	movwf	low(?___llmod+1),b
	movf	low(___llmod@r+2),w,b
	movwf	low(?___llmod+2),b
	movf	low(___llmod@r+3),w,b
	movwf	low(?___llmod+3),b
	return
