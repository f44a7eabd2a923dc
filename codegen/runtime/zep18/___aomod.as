; scratch: r:8 n:1 s:1
; calls: none
; The remainder of the signed 64-bit division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the remainder taking a's sign.
	movlb	high(?___aomod)
	movf	low(___aomod@b),w,b
	iorwf	low(___aomod@b+1),w,b
	iorwf	low(___aomod@b+2),w,b
	iorwf	low(___aomod@b+3),w,b
	iorwf	low(___aomod@b+4),w,b
	iorwf	low(___aomod@b+5),w,b
	iorwf	low(___aomod@b+6),w,b
	iorwf	low(___aomod@b+7),w,b
	bnz	___aomod_signs
	return
___aomod_signs:
	clrf	low(___aomod@s),b
	btfss	low(___aomod@a+7),7,b
	bra	___aomod_apos
	comf	low(___aomod@a),f,b
	comf	low(___aomod@a+1),f,b
	comf	low(___aomod@a+2),f,b
	comf	low(___aomod@a+3),f,b
	comf	low(___aomod@a+4),f,b
	comf	low(___aomod@a+5),f,b
	comf	low(___aomod@a+6),f,b
	comf	low(___aomod@a+7),f,b
	incf	low(___aomod@a),f,b
	movlw	0
	addwfc	low(___aomod@a+1),f,b
	addwfc	low(___aomod@a+2),f,b
	addwfc	low(___aomod@a+3),f,b
	addwfc	low(___aomod@a+4),f,b
	addwfc	low(___aomod@a+5),f,b
	addwfc	low(___aomod@a+6),f,b
	addwfc	low(___aomod@a+7),f,b
	btg	low(___aomod@s),0,b
___aomod_apos:
	btfss	low(___aomod@b+7),7,b
	bra	___aomod_bpos
	comf	low(___aomod@b),f,b
	comf	low(___aomod@b+1),f,b
	comf	low(___aomod@b+2),f,b
	comf	low(___aomod@b+3),f,b
	comf	low(___aomod@b+4),f,b
	comf	low(___aomod@b+5),f,b
	comf	low(___aomod@b+6),f,b
	comf	low(___aomod@b+7),f,b
	incf	low(___aomod@b),f,b
	movlw	0
	addwfc	low(___aomod@b+1),f,b
	addwfc	low(___aomod@b+2),f,b
	addwfc	low(___aomod@b+3),f,b
	addwfc	low(___aomod@b+4),f,b
	addwfc	low(___aomod@b+5),f,b
	addwfc	low(___aomod@b+6),f,b
	addwfc	low(___aomod@b+7),f,b
___aomod_bpos:
	clrf	low(___aomod@r),b
	clrf	low(___aomod@r+1),b
	clrf	low(___aomod@r+2),b
	clrf	low(___aomod@r+3),b
	clrf	low(___aomod@r+4),b
	clrf	low(___aomod@r+5),b
	clrf	low(___aomod@r+6),b
	clrf	low(___aomod@r+7),b
	movlw	64
	movwf	low(___aomod@n),b
___aomod_loop:
	rlcf	low(___aomod@a),f,b
	rlcf	low(___aomod@a+1),f,b
	rlcf	low(___aomod@a+2),f,b
	rlcf	low(___aomod@a+3),f,b
	rlcf	low(___aomod@a+4),f,b
	rlcf	low(___aomod@a+5),f,b
	rlcf	low(___aomod@a+6),f,b
	rlcf	low(___aomod@a+7),f,b
	rlcf	low(___aomod@r),f,b
	rlcf	low(___aomod@r+1),f,b
	rlcf	low(___aomod@r+2),f,b
	rlcf	low(___aomod@r+3),f,b
	rlcf	low(___aomod@r+4),f,b
	rlcf	low(___aomod@r+5),f,b
	rlcf	low(___aomod@r+6),f,b
	rlcf	low(___aomod@r+7),f,b
	movf	low(___aomod@b),w,b
	subwf	low(___aomod@r),w,b
	movf	low(___aomod@b+1),w,b
	subwfb	low(___aomod@r+1),w,b
	movf	low(___aomod@b+2),w,b
	subwfb	low(___aomod@r+2),w,b
	movf	low(___aomod@b+3),w,b
	subwfb	low(___aomod@r+3),w,b
	movf	low(___aomod@b+4),w,b
	subwfb	low(___aomod@r+4),w,b
	movf	low(___aomod@b+5),w,b
	subwfb	low(___aomod@r+5),w,b
	movf	low(___aomod@b+6),w,b
	subwfb	low(___aomod@r+6),w,b
	movf	low(___aomod@b+7),w,b
	subwfb	low(___aomod@r+7),w,b
	bnc	___aomod_next
	movf	low(___aomod@b),w,b
	subwf	low(___aomod@r),f,b
	movf	low(___aomod@b+1),w,b
	subwfb	low(___aomod@r+1),f,b
	movf	low(___aomod@b+2),w,b
	subwfb	low(___aomod@r+2),f,b
	movf	low(___aomod@b+3),w,b
	subwfb	low(___aomod@r+3),f,b
	movf	low(___aomod@b+4),w,b
	subwfb	low(___aomod@r+4),f,b
	movf	low(___aomod@b+5),w,b
	subwfb	low(___aomod@r+5),f,b
	movf	low(___aomod@b+6),w,b
	subwfb	low(___aomod@r+6),f,b
	movf	low(___aomod@b+7),w,b
	subwfb	low(___aomod@r+7),f,b
___aomod_next:
	decfsz	low(___aomod@n),f,b
	bra	___aomod_loop
	movf	low(___aomod@r),w,b
	movwf	low(?___aomod),b
	movf	low(___aomod@r+1),w,b
	movwf	low(?___aomod+1),b
	movf	low(___aomod@r+2),w,b
	movwf	low(?___aomod+2),b
	movf	low(___aomod@r+3),w,b
	movwf	low(?___aomod+3),b
	movf	low(___aomod@r+4),w,b
	movwf	low(?___aomod+4),b
	movf	low(___aomod@r+5),w,b
	movwf	low(?___aomod+5),b
	movf	low(___aomod@r+6),w,b
	movwf	low(?___aomod+6),b
	movf	low(___aomod@r+7),w,b
	movwf	low(?___aomod+7),b
	btfsc	low(___aomod@s),0,b
	bra	___aomod_neg
	return
___aomod_neg:
	comf	low(?___aomod),f,b
	comf	low(?___aomod+1),f,b
	comf	low(?___aomod+2),f,b
	comf	low(?___aomod+3),f,b
	comf	low(?___aomod+4),f,b
	comf	low(?___aomod+5),f,b
	comf	low(?___aomod+6),f,b
	comf	low(?___aomod+7),f,b
	incf	low(?___aomod),f,b
	movlw	0
	addwfc	low(?___aomod+1),f,b
	addwfc	low(?___aomod+2),f,b
	addwfc	low(?___aomod+3),f,b
	addwfc	low(?___aomod+4),f,b
	addwfc	low(?___aomod+5),f,b
	addwfc	low(?___aomod+6),f,b
	addwfc	low(?___aomod+7),f,b
	return
