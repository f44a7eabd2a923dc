; scratch: r:2 n:1
; calls: none
; The remainder of the unsigned word division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___lwmod)
	clrf	low(___lwmod@r),b
	clrf	low(___lwmod@r+1),b
	movlw	16
	movwf	low(___lwmod@n),b
___lwmod_loop:
	rlcf	low(___lwmod@a),f,b
	rlcf	low(___lwmod@a+1),f,b
	rlcf	low(___lwmod@r),f,b
	rlcf	low(___lwmod@r+1),f,b
	movf	low(___lwmod@b),w,b
	subwf	low(___lwmod@r),w,b
	movf	low(___lwmod@b+1),w,b
	subwfb	low(___lwmod@r+1),w,b
	bnc	___lwmod_next
	movf	low(___lwmod@b),w,b
	subwf	low(___lwmod@r),f,b
	movf	low(___lwmod@b+1),w,b
	subwfb	low(___lwmod@r+1),f,b
___lwmod_next:
	decfsz	low(___lwmod@n),f,b
	bra	___lwmod_loop
	movf	low(___lwmod@r),w,b
	movwf	low(?___lwmod),b
	movf	low(___lwmod@r+1),w,b
	movwf	low(?___lwmod+1),b
	return
