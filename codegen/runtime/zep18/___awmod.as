; scratch: r:2 n:1 s:1
; calls: none
; The remainder of the signed word division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the remainder taking a's sign.
	movlb	high(?___awmod)
	movf	low(___awmod@b),w,b
	iorwf	low(___awmod@b+1),w,b
	bnz	___awmod_signs
	return
___awmod_signs:
	clrf	low(___awmod@s),b
	btfss	low(___awmod@a+1),7,b
	bra	___awmod_apos
	comf	low(___awmod@a),f,b
	comf	low(___awmod@a+1),f,b
	incf	low(___awmod@a),f,b
	movlw	0
	addwfc	low(___awmod@a+1),f,b
	btg	low(___awmod@s),0,b
___awmod_apos:
	btfss	low(___awmod@b+1),7,b
	bra	___awmod_bpos
	comf	low(___awmod@b),f,b
	comf	low(___awmod@b+1),f,b
	incf	low(___awmod@b),f,b
	movlw	0
	addwfc	low(___awmod@b+1),f,b
___awmod_bpos:
	clrf	low(___awmod@r),b
	clrf	low(___awmod@r+1),b
	movlw	16
	movwf	low(___awmod@n),b
___awmod_loop:
	rlcf	low(___awmod@a),f,b
	rlcf	low(___awmod@a+1),f,b
	rlcf	low(___awmod@r),f,b
	rlcf	low(___awmod@r+1),f,b
	movf	low(___awmod@b),w,b
	subwf	low(___awmod@r),w,b
	movf	low(___awmod@b+1),w,b
	subwfb	low(___awmod@r+1),w,b
	bnc	___awmod_next
	movf	low(___awmod@b),w,b
	subwf	low(___awmod@r),f,b
	movf	low(___awmod@b+1),w,b
	subwfb	low(___awmod@r+1),f,b
___awmod_next:
	decfsz	low(___awmod@n),f,b
	bra	___awmod_loop
	movf	low(___awmod@r),w,b
	movwf	low(?___awmod),b
	movf	low(___awmod@r+1),w,b
	movwf	low(?___awmod+1),b
	btfsc	low(___awmod@s),0,b
	bra	___awmod_neg
	return
___awmod_neg:
	comf	low(?___awmod),f,b
	comf	low(?___awmod+1),f,b
	incf	low(?___awmod),f,b
	movlw	0
	addwfc	low(?___awmod+1),f,b
	return
