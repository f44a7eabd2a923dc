; scratch: r:3 n:1 s:1
; calls: none
; The remainder of the signed 24-bit division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the remainder taking a's sign.
	movlb	high(?___atmod)
	movf	low(___atmod@b),w,b
	iorwf	low(___atmod@b+1),w,b
	iorwf	low(___atmod@b+2),w,b
	bnz	___atmod_signs
	return
___atmod_signs:
	clrf	low(___atmod@s),b
	btfss	low(___atmod@a+2),7,b
	bra	___atmod_apos
	comf	low(___atmod@a),f,b
	comf	low(___atmod@a+1),f,b
	comf	low(___atmod@a+2),f,b
	incf	low(___atmod@a),f,b
	movlw	0
	addwfc	low(___atmod@a+1),f,b
	addwfc	low(___atmod@a+2),f,b
	btg	low(___atmod@s),0,b
___atmod_apos:
	btfss	low(___atmod@b+2),7,b
	bra	___atmod_bpos
	comf	low(___atmod@b),f,b
	comf	low(___atmod@b+1),f,b
	comf	low(___atmod@b+2),f,b
	incf	low(___atmod@b),f,b
	movlw	0
	addwfc	low(___atmod@b+1),f,b
	addwfc	low(___atmod@b+2),f,b
___atmod_bpos:
	clrf	low(___atmod@r),b
	clrf	low(___atmod@r+1),b
	clrf	low(___atmod@r+2),b
	movlw	24
	movwf	low(___atmod@n),b
___atmod_loop:
	rlcf	low(___atmod@a),f,b
	rlcf	low(___atmod@a+1),f,b
	rlcf	low(___atmod@a+2),f,b
	rlcf	low(___atmod@r),f,b
	rlcf	low(___atmod@r+1),f,b
	rlcf	low(___atmod@r+2),f,b
	movf	low(___atmod@b),w,b
	subwf	low(___atmod@r),w,b
	movf	low(___atmod@b+1),w,b
	subwfb	low(___atmod@r+1),w,b
	movf	low(___atmod@b+2),w,b
	subwfb	low(___atmod@r+2),w,b
	bnc	___atmod_next
	movf	low(___atmod@b),w,b
	subwf	low(___atmod@r),f,b
	movf	low(___atmod@b+1),w,b
	subwfb	low(___atmod@r+1),f,b
	movf	low(___atmod@b+2),w,b
	subwfb	low(___atmod@r+2),f,b
___atmod_next:
	decfsz	low(___atmod@n),f,b
	bra	___atmod_loop
	movf	low(___atmod@r),w,b
	movwf	low(?___atmod),b
	movf	low(___atmod@r+1),w,b
	movwf	low(?___atmod+1),b
	movf	low(___atmod@r+2),w,b
	movwf	low(?___atmod+2),b
	btfsc	low(___atmod@s),0,b
	bra	___atmod_neg
	return
___atmod_neg:
	comf	low(?___atmod),f,b
	comf	low(?___atmod+1),f,b
	comf	low(?___atmod+2),f,b
	incf	low(?___atmod),f,b
	movlw	0
	addwfc	low(?___atmod+1),f,b
	addwfc	low(?___atmod+2),f,b
	return
