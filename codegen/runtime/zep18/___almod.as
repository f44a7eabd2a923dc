; scratch: r:4 n:1 s:1
; calls: none
; The remainder of the signed long division a / b, by shifting and subtracting
; (the remainder in r; what a shifts in is never read): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the remainder taking a's sign.
	movlb	high(?___almod)
	movf	low(___almod@b),w,b
	iorwf	low(___almod@b+1),w,b
	iorwf	low(___almod@b+2),w,b
	iorwf	low(___almod@b+3),w,b
	bnz	___almod_signs
	return
___almod_signs:
	clrf	low(___almod@s),b
	btfss	low(___almod@a+3),7,b
	bra	___almod_apos
	comf	low(___almod@a),f,b
	comf	low(___almod@a+1),f,b
	comf	low(___almod@a+2),f,b
	comf	low(___almod@a+3),f,b
	incf	low(___almod@a),f,b
	movlw	0
	addwfc	low(___almod@a+1),f,b
	addwfc	low(___almod@a+2),f,b
	addwfc	low(___almod@a+3),f,b
	btg	low(___almod@s),0,b
___almod_apos:
	btfss	low(___almod@b+3),7,b
	bra	___almod_bpos
	comf	low(___almod@b),f,b
	comf	low(___almod@b+1),f,b
	comf	low(___almod@b+2),f,b
	comf	low(___almod@b+3),f,b
	incf	low(___almod@b),f,b
	movlw	0
	addwfc	low(___almod@b+1),f,b
	addwfc	low(___almod@b+2),f,b
	addwfc	low(___almod@b+3),f,b
___almod_bpos:
	clrf	low(___almod@r),b
	clrf	low(___almod@r+1),b
	clrf	low(___almod@r+2),b
	clrf	low(___almod@r+3),b
	movlw	32
	movwf	low(___almod@n),b
___almod_loop:
	rlcf	low(___almod@a),f,b
	rlcf	low(___almod@a+1),f,b
	rlcf	low(___almod@a+2),f,b
	rlcf	low(___almod@a+3),f,b
	rlcf	low(___almod@r),f,b
	rlcf	low(___almod@r+1),f,b
	rlcf	low(___almod@r+2),f,b
	rlcf	low(___almod@r+3),f,b
	movf	low(___almod@b),w,b
	subwf	low(___almod@r),w,b
	movf	low(___almod@b+1),w,b
	subwfb	low(___almod@r+1),w,b
	movf	low(___almod@b+2),w,b
	subwfb	low(___almod@r+2),w,b
	movf	low(___almod@b+3),w,b
	subwfb	low(___almod@r+3),w,b
	bnc	___almod_next
	movf	low(___almod@b),w,b
	subwf	low(___almod@r),f,b
	movf	low(___almod@b+1),w,b
	subwfb	low(___almod@r+1),f,b
	movf	low(___almod@b+2),w,b
	subwfb	low(___almod@r+2),f,b
	movf	low(___almod@b+3),w,b
	subwfb	low(___almod@r+3),f,b
___almod_next:
	decfsz	low(___almod@n),f,b
	bra	___almod_loop
	movf	low(___almod@r),w,b
	movwf	low(?___almod),b
	movf	low(___almod@r+1),w,b
	movwf	low(?___almod+1),b
	movf	low(___almod@r+2),w,b
	movwf	low(?___almod+2),b
	movf	low(___almod@r+3),w,b
	movwf	low(?___almod+3),b
	btfsc	low(___almod@s),0,b
	bra	___almod_neg
	return
___almod_neg:
	comf	low(?___almod),f,b
	comf	low(?___almod+1),f,b
	comf	low(?___almod+2),f,b
	comf	low(?___almod+3),f,b
	incf	low(?___almod),f,b
	movlw	0
	addwfc	low(?___almod+1),f,b
	addwfc	low(?___almod+2),f,b
	addwfc	low(?___almod+3),f,b
	return
