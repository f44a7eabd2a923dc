; scratch: r:3 n:1 s:1
; calls: none
; The quotient of the signed 24-bit division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the quotient negated when the signs differ.
; A zero divisor skips the signs: the loop then sets every quotient bit.
	movlb	high(?___atdiv)
	clrf	low(___atdiv@s),b
	movf	low(___atdiv@b),w,b
	iorwf	low(___atdiv@b+1),w,b
	iorwf	low(___atdiv@b+2),w,b
	bz	___atdiv_bpos
	btfss	low(___atdiv@a+2),7,b
	bra	___atdiv_apos
	comf	low(___atdiv@a),f,b
	comf	low(___atdiv@a+1),f,b
	comf	low(___atdiv@a+2),f,b
	incf	low(___atdiv@a),f,b
	movlw	0
	addwfc	low(___atdiv@a+1),f,b
	addwfc	low(___atdiv@a+2),f,b
	btg	low(___atdiv@s),0,b
___atdiv_apos:
	btfss	low(___atdiv@b+2),7,b
	bra	___atdiv_bpos
	comf	low(___atdiv@b),f,b
	comf	low(___atdiv@b+1),f,b
	comf	low(___atdiv@b+2),f,b
	incf	low(___atdiv@b),f,b
	movlw	0
	addwfc	low(___atdiv@b+1),f,b
	addwfc	low(___atdiv@b+2),f,b
	btg	low(___atdiv@s),0,b
___atdiv_bpos:
	clrf	low(___atdiv@r),b
	clrf	low(___atdiv@r+1),b
	clrf	low(___atdiv@r+2),b
	movlw	24
	movwf	low(___atdiv@n),b
___atdiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___atdiv@a),f,b
	rlcf	low(___atdiv@a+1),f,b
	rlcf	low(___atdiv@a+2),f,b
	rlcf	low(___atdiv@r),f,b
	rlcf	low(___atdiv@r+1),f,b
	rlcf	low(___atdiv@r+2),f,b
	movf	low(___atdiv@b),w,b
	subwf	low(___atdiv@r),w,b
	movf	low(___atdiv@b+1),w,b
	subwfb	low(___atdiv@r+1),w,b
	movf	low(___atdiv@b+2),w,b
	subwfb	low(___atdiv@r+2),w,b
	bnc	___atdiv_next
	movf	low(___atdiv@b),w,b
	subwf	low(___atdiv@r),f,b
	movf	low(___atdiv@b+1),w,b
	subwfb	low(___atdiv@r+1),f,b
	movf	low(___atdiv@b+2),w,b
	subwfb	low(___atdiv@r+2),f,b
	bsf	low(___atdiv@a),0,b
___atdiv_next:
	decfsz	low(___atdiv@n),f,b
	bra	___atdiv_loop
	btfsc	low(___atdiv@s),0,b
	bra	___atdiv_neg
	return
___atdiv_neg:
	comf	low(?___atdiv),f,b
	comf	low(?___atdiv+1),f,b
	comf	low(?___atdiv+2),f,b
	incf	low(?___atdiv),f,b
	movlw	0
	addwfc	low(?___atdiv+1),f,b
	addwfc	low(?___atdiv+2),f,b
	return
