; scratch: r:8 n:1 s:1
; calls: none
; The quotient of the signed 64-bit division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the quotient negated when the signs differ.
; A zero divisor skips the signs: the loop then sets every quotient bit.
	movlb	high(?___aodiv)
	clrf	low(___aodiv@s),b
	movf	low(___aodiv@b),w,b
	iorwf	low(___aodiv@b+1),w,b
	iorwf	low(___aodiv@b+2),w,b
	iorwf	low(___aodiv@b+3),w,b
	iorwf	low(___aodiv@b+4),w,b
	iorwf	low(___aodiv@b+5),w,b
	iorwf	low(___aodiv@b+6),w,b
	iorwf	low(___aodiv@b+7),w,b
	bz	___aodiv_bpos
	btfss	low(___aodiv@a+7),7,b
	bra	___aodiv_apos
	comf	low(___aodiv@a),f,b
	comf	low(___aodiv@a+1),f,b
	comf	low(___aodiv@a+2),f,b
	comf	low(___aodiv@a+3),f,b
	comf	low(___aodiv@a+4),f,b
	comf	low(___aodiv@a+5),f,b
	comf	low(___aodiv@a+6),f,b
	comf	low(___aodiv@a+7),f,b
	incf	low(___aodiv@a),f,b
	movlw	0
	addwfc	low(___aodiv@a+1),f,b
	addwfc	low(___aodiv@a+2),f,b
	addwfc	low(___aodiv@a+3),f,b
	addwfc	low(___aodiv@a+4),f,b
	addwfc	low(___aodiv@a+5),f,b
	addwfc	low(___aodiv@a+6),f,b
	addwfc	low(___aodiv@a+7),f,b
	btg	low(___aodiv@s),0,b
___aodiv_apos:
	btfss	low(___aodiv@b+7),7,b
	bra	___aodiv_bpos
	comf	low(___aodiv@b),f,b
	comf	low(___aodiv@b+1),f,b
	comf	low(___aodiv@b+2),f,b
	comf	low(___aodiv@b+3),f,b
	comf	low(___aodiv@b+4),f,b
	comf	low(___aodiv@b+5),f,b
	comf	low(___aodiv@b+6),f,b
	comf	low(___aodiv@b+7),f,b
	incf	low(___aodiv@b),f,b
	movlw	0
	addwfc	low(___aodiv@b+1),f,b
	addwfc	low(___aodiv@b+2),f,b
	addwfc	low(___aodiv@b+3),f,b
	addwfc	low(___aodiv@b+4),f,b
	addwfc	low(___aodiv@b+5),f,b
	addwfc	low(___aodiv@b+6),f,b
	addwfc	low(___aodiv@b+7),f,b
	btg	low(___aodiv@s),0,b
___aodiv_bpos:
	clrf	low(___aodiv@r),b
	clrf	low(___aodiv@r+1),b
	clrf	low(___aodiv@r+2),b
	clrf	low(___aodiv@r+3),b
	clrf	low(___aodiv@r+4),b
	clrf	low(___aodiv@r+5),b
	clrf	low(___aodiv@r+6),b
	clrf	low(___aodiv@r+7),b
	movlw	64
	movwf	low(___aodiv@n),b
___aodiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___aodiv@a),f,b
	rlcf	low(___aodiv@a+1),f,b
	rlcf	low(___aodiv@a+2),f,b
	rlcf	low(___aodiv@a+3),f,b
	rlcf	low(___aodiv@a+4),f,b
	rlcf	low(___aodiv@a+5),f,b
	rlcf	low(___aodiv@a+6),f,b
	rlcf	low(___aodiv@a+7),f,b
	rlcf	low(___aodiv@r),f,b
	rlcf	low(___aodiv@r+1),f,b
	rlcf	low(___aodiv@r+2),f,b
	rlcf	low(___aodiv@r+3),f,b
	rlcf	low(___aodiv@r+4),f,b
	rlcf	low(___aodiv@r+5),f,b
	rlcf	low(___aodiv@r+6),f,b
	rlcf	low(___aodiv@r+7),f,b
	movf	low(___aodiv@b),w,b
	subwf	low(___aodiv@r),w,b
	movf	low(___aodiv@b+1),w,b
	subwfb	low(___aodiv@r+1),w,b
	movf	low(___aodiv@b+2),w,b
	subwfb	low(___aodiv@r+2),w,b
	movf	low(___aodiv@b+3),w,b
	subwfb	low(___aodiv@r+3),w,b
	movf	low(___aodiv@b+4),w,b
	subwfb	low(___aodiv@r+4),w,b
	movf	low(___aodiv@b+5),w,b
	subwfb	low(___aodiv@r+5),w,b
	movf	low(___aodiv@b+6),w,b
	subwfb	low(___aodiv@r+6),w,b
	movf	low(___aodiv@b+7),w,b
	subwfb	low(___aodiv@r+7),w,b
	bnc	___aodiv_next
	movf	low(___aodiv@b),w,b
	subwf	low(___aodiv@r),f,b
	movf	low(___aodiv@b+1),w,b
	subwfb	low(___aodiv@r+1),f,b
	movf	low(___aodiv@b+2),w,b
	subwfb	low(___aodiv@r+2),f,b
	movf	low(___aodiv@b+3),w,b
	subwfb	low(___aodiv@r+3),f,b
	movf	low(___aodiv@b+4),w,b
	subwfb	low(___aodiv@r+4),f,b
	movf	low(___aodiv@b+5),w,b
	subwfb	low(___aodiv@r+5),f,b
	movf	low(___aodiv@b+6),w,b
	subwfb	low(___aodiv@r+6),f,b
	movf	low(___aodiv@b+7),w,b
	subwfb	low(___aodiv@r+7),f,b
	bsf	low(___aodiv@a),0,b
___aodiv_next:
	decfsz	low(___aodiv@n),f,b
	bra	___aodiv_loop
	btfsc	low(___aodiv@s),0,b
	bra	___aodiv_neg
	return
___aodiv_neg:
	comf	low(?___aodiv),f,b
	comf	low(?___aodiv+1),f,b
	comf	low(?___aodiv+2),f,b
	comf	low(?___aodiv+3),f,b
	comf	low(?___aodiv+4),f,b
	comf	low(?___aodiv+5),f,b
	comf	low(?___aodiv+6),f,b
	comf	low(?___aodiv+7),f,b
	incf	low(?___aodiv),f,b
	movlw	0
	addwfc	low(?___aodiv+1),f,b
	addwfc	low(?___aodiv+2),f,b
	addwfc	low(?___aodiv+3),f,b
	addwfc	low(?___aodiv+4),f,b
	addwfc	low(?___aodiv+5),f,b
	addwfc	low(?___aodiv+6),f,b
	addwfc	low(?___aodiv+7),f,b
	return
