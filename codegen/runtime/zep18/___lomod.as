; scratch: r:8 n:1
; calls: none
; The remainder of the unsigned 64-bit division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
	movlb	high(?___lomod)
	clrf	low(___lomod@r),b
	clrf	low(___lomod@r+1),b
	clrf	low(___lomod@r+2),b
	clrf	low(___lomod@r+3),b
	clrf	low(___lomod@r+4),b
	clrf	low(___lomod@r+5),b
	clrf	low(___lomod@r+6),b
	clrf	low(___lomod@r+7),b
	movlw	64
	movwf	low(___lomod@n),b
___lomod_loop:
	rlcf	low(___lomod@a),f,b
	rlcf	low(___lomod@a+1),f,b
	rlcf	low(___lomod@a+2),f,b
	rlcf	low(___lomod@a+3),f,b
	rlcf	low(___lomod@a+4),f,b
	rlcf	low(___lomod@a+5),f,b
	rlcf	low(___lomod@a+6),f,b
	rlcf	low(___lomod@a+7),f,b
	rlcf	low(___lomod@r),f,b
	rlcf	low(___lomod@r+1),f,b
	rlcf	low(___lomod@r+2),f,b
	rlcf	low(___lomod@r+3),f,b
	rlcf	low(___lomod@r+4),f,b
	rlcf	low(___lomod@r+5),f,b
	rlcf	low(___lomod@r+6),f,b
	rlcf	low(___lomod@r+7),f,b
	movf	low(___lomod@b),w,b
	subwf	low(___lomod@r),w,b
	movf	low(___lomod@b+1),w,b
	subwfb	low(___lomod@r+1),w,b
	movf	low(___lomod@b+2),w,b
	subwfb	low(___lomod@r+2),w,b
	movf	low(___lomod@b+3),w,b
	subwfb	low(___lomod@r+3),w,b
	movf	low(___lomod@b+4),w,b
	subwfb	low(___lomod@r+4),w,b
	movf	low(___lomod@b+5),w,b
	subwfb	low(___lomod@r+5),w,b
	movf	low(___lomod@b+6),w,b
	subwfb	low(___lomod@r+6),w,b
	movf	low(___lomod@b+7),w,b
	subwfb	low(___lomod@r+7),w,b
	bnc	___lomod_next
	movf	low(___lomod@b),w,b
	subwf	low(___lomod@r),f,b
	movf	low(___lomod@b+1),w,b
	subwfb	low(___lomod@r+1),f,b
	movf	low(___lomod@b+2),w,b
	subwfb	low(___lomod@r+2),f,b
	movf	low(___lomod@b+3),w,b
	subwfb	low(___lomod@r+3),f,b
	movf	low(___lomod@b+4),w,b
	subwfb	low(___lomod@r+4),f,b
	movf	low(___lomod@b+5),w,b
	subwfb	low(___lomod@r+5),f,b
	movf	low(___lomod@b+6),w,b
	subwfb	low(___lomod@r+6),f,b
	movf	low(___lomod@b+7),w,b
	subwfb	low(___lomod@r+7),f,b
___lomod_next:
	decfsz	low(___lomod@n),f,b
	bra	___lomod_loop
	movf	low(___lomod@r),w,b
	movwf	low(?___lomod),b
	movf	low(___lomod@r+1),w,b
	movwf	low(?___lomod+1),b
	movf	low(___lomod@r+2),w,b
	movwf	low(?___lomod+2),b
	movf	low(___lomod@r+3),w,b
	movwf	low(?___lomod+3),b
	movf	low(___lomod@r+4),w,b
	movwf	low(?___lomod+4),b
	movf	low(___lomod@r+5),w,b
	movwf	low(?___lomod+5),b
	movf	low(___lomod@r+6),w,b
	movwf	low(?___lomod+6),b
	movf	low(___lomod@r+7),w,b
	movwf	low(?___lomod+7),b
	return
