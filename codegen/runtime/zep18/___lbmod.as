; scratch: r:1 n:1
; calls: none
; The remainder of the unsigned byte division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___lbmod)
	movwf	low(___lbmod@a),b
	clrf	low(___lbmod@r),b
	movlw	8
	movwf	low(___lbmod@n),b
___lbmod_loop:
	rlcf	low(___lbmod@a),f,b
	rlcf	low(___lbmod@r),f,b
	movf	low(___lbmod@b),w,b
	subwf	low(___lbmod@r),w,b
	bnc	___lbmod_next
	movf	low(___lbmod@b),w,b
	subwf	low(___lbmod@r),f,b
___lbmod_next:
	decfsz	low(___lbmod@n),f,b
	bra	___lbmod_loop
	movf	low(___lbmod@r),w,b
	return
