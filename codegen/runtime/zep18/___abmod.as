; scratch: r:1 n:1 s:1
; calls: none
; The remainder of the signed byte division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the remainder taking a's sign.
	movlb	high(?___abmod)
	movwf	low(___abmod@a),b
	movf	low(___abmod@b),w,b
	bnz	___abmod_signs
	movf	low(___abmod@a),w,b
	return
___abmod_signs:
	clrf	low(___abmod@s),b
	btfss	low(___abmod@a),7,b
	bra	___abmod_apos
	comf	low(___abmod@a),f,b
	incf	low(___abmod@a),f,b
	btg	low(___abmod@s),0,b
___abmod_apos:
	btfss	low(___abmod@b),7,b
	bra	___abmod_bpos
	comf	low(___abmod@b),f,b
	incf	low(___abmod@b),f,b
___abmod_bpos:
	clrf	low(___abmod@r),b
	movlw	8
	movwf	low(___abmod@n),b
___abmod_loop:
	rlcf	low(___abmod@a),f,b
	rlcf	low(___abmod@r),f,b
	movf	low(___abmod@b),w,b
	subwf	low(___abmod@r),w,b
	bnc	___abmod_next
	movf	low(___abmod@b),w,b
	subwf	low(___abmod@r),f,b
___abmod_next:
	decfsz	low(___abmod@n),f,b
	bra	___abmod_loop
	movf	low(___abmod@r),w,b
	movwf	low(___abmod@a),b
	btfsc	low(___abmod@s),0,b
	bra	___abmod_neg
	movf	low(___abmod@a),w,b
	return
___abmod_neg:
	comf	low(___abmod@a),f,b
	incf	low(___abmod@a),f,b
	movf	low(___abmod@a),w,b
	return
