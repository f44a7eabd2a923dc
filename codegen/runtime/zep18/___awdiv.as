; scratch: r:2 n:1 s:1
; calls: none
; The quotient of the signed word division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the quotient negated when the signs differ.
; A zero divisor skips the signs: the loop then sets every quotient bit.
	movlb	high(?___awdiv)
	clrf	low(___awdiv@s),b
	movf	low(___awdiv@b),w,b
	iorwf	low(___awdiv@b+1),w,b
	bz	___awdiv_bpos
	btfss	low(___awdiv@a+1),7,b
	bra	___awdiv_apos
	comf	low(___awdiv@a),f,b
	comf	low(___awdiv@a+1),f,b
	incf	low(___awdiv@a),f,b
	movlw	0
	addwfc	low(___awdiv@a+1),f,b
	btg	low(___awdiv@s),0,b
___awdiv_apos:
	btfss	low(___awdiv@b+1),7,b
	bra	___awdiv_bpos
	comf	low(___awdiv@b),f,b
	comf	low(___awdiv@b+1),f,b
	incf	low(___awdiv@b),f,b
	movlw	0
	addwfc	low(___awdiv@b+1),f,b
	btg	low(___awdiv@s),0,b
___awdiv_bpos:
	clrf	low(___awdiv@r),b
	clrf	low(___awdiv@r+1),b
	movlw	16
	movwf	low(___awdiv@n),b
___awdiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___awdiv@a),f,b
	rlcf	low(___awdiv@a+1),f,b
	rlcf	low(___awdiv@r),f,b
	rlcf	low(___awdiv@r+1),f,b
	movf	low(___awdiv@b),w,b
	subwf	low(___awdiv@r),w,b
	movf	low(___awdiv@b+1),w,b
	subwfb	low(___awdiv@r+1),w,b
	bnc	___awdiv_next
	movf	low(___awdiv@b),w,b
	subwf	low(___awdiv@r),f,b
	movf	low(___awdiv@b+1),w,b
	subwfb	low(___awdiv@r+1),f,b
	bsf	low(___awdiv@a),0,b
___awdiv_next:
	decfsz	low(___awdiv@n),f,b
	bra	___awdiv_loop
	btfsc	low(___awdiv@s),0,b
	bra	___awdiv_neg
	return
___awdiv_neg:
	comf	low(?___awdiv),f,b
	comf	low(?___awdiv+1),f,b
	incf	low(?___awdiv),f,b
	movlw	0
	addwfc	low(?___awdiv+1),f,b
	return
