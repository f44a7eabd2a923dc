; scratch: r:4 n:1 s:1
; calls: none
; The quotient of the signed long division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the quotient negated when the signs differ.
; A zero divisor skips the signs: the loop then sets every quotient bit.
	movlb	high(?___aldiv)
	clrf	low(___aldiv@s),b
	movf	low(___aldiv@b),w,b
	iorwf	low(___aldiv@b+1),w,b
	iorwf	low(___aldiv@b+2),w,b
	iorwf	low(___aldiv@b+3),w,b
	bz	___aldiv_bpos
	btfss	low(___aldiv@a+3),7,b
	bra	___aldiv_apos
	comf	low(___aldiv@a),f,b
	comf	low(___aldiv@a+1),f,b
	comf	low(___aldiv@a+2),f,b
	comf	low(___aldiv@a+3),f,b
	incf	low(___aldiv@a),f,b
	movlw	0
	addwfc	low(___aldiv@a+1),f,b
	addwfc	low(___aldiv@a+2),f,b
	addwfc	low(___aldiv@a+3),f,b
	btg	low(___aldiv@s),0,b
___aldiv_apos:
	btfss	low(___aldiv@b+3),7,b
	bra	___aldiv_bpos
	comf	low(___aldiv@b),f,b
	comf	low(___aldiv@b+1),f,b
	comf	low(___aldiv@b+2),f,b
	comf	low(___aldiv@b+3),f,b
	incf	low(___aldiv@b),f,b
	movlw	0
	addwfc	low(___aldiv@b+1),f,b
	addwfc	low(___aldiv@b+2),f,b
	addwfc	low(___aldiv@b+3),f,b
	btg	low(___aldiv@s),0,b
___aldiv_bpos:
	clrf	low(___aldiv@r),b
	clrf	low(___aldiv@r+1),b
	clrf	low(___aldiv@r+2),b
	clrf	low(___aldiv@r+3),b
	movlw	32
	movwf	low(___aldiv@n),b
___aldiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___aldiv@a),f,b
	rlcf	low(___aldiv@a+1),f,b
	rlcf	low(___aldiv@a+2),f,b
	rlcf	low(___aldiv@a+3),f,b
	rlcf	low(___aldiv@r),f,b
	rlcf	low(___aldiv@r+1),f,b
	rlcf	low(___aldiv@r+2),f,b
	rlcf	low(___aldiv@r+3),f,b
	movf	low(___aldiv@b),w,b
	subwf	low(___aldiv@r),w,b
	movf	low(___aldiv@b+1),w,b
	subwfb	low(___aldiv@r+1),w,b
	movf	low(___aldiv@b+2),w,b
	subwfb	low(___aldiv@r+2),w,b
	movf	low(___aldiv@b+3),w,b
	subwfb	low(___aldiv@r+3),w,b
	bnc	___aldiv_next
	movf	low(___aldiv@b),w,b
	subwf	low(___aldiv@r),f,b
	movf	low(___aldiv@b+1),w,b
	subwfb	low(___aldiv@r+1),f,b
	movf	low(___aldiv@b+2),w,b
	subwfb	low(___aldiv@r+2),f,b
	movf	low(___aldiv@b+3),w,b
	subwfb	low(___aldiv@r+3),f,b
	bsf	low(___aldiv@a),0,b
___aldiv_next:
	decfsz	low(___aldiv@n),f,b
	bra	___aldiv_loop
	btfsc	low(___aldiv@s),0,b
	bra	___aldiv_neg
	return
___aldiv_neg:
	comf	low(?___aldiv),f,b
	comf	low(?___aldiv+1),f,b
	comf	low(?___aldiv+2),f,b
	comf	low(?___aldiv+3),f,b
	incf	low(?___aldiv),f,b
	movlw	0
	addwfc	low(?___aldiv+1),f,b
	addwfc	low(?___aldiv+2),f,b
	addwfc	low(?___aldiv+3),f,b
	return
