; scratch: r:2 n:1 s:1
; calls: none
; The quotient of a signed long divided by an unsigned int, a / b: the
; shift-and-subtract loop of the long division with a 2-byte remainder, its
; 17th bit the carry out of the shift (then r is above b and is reduced
; without a compare). Only a can be negative: its magnitude is divided and
; the quotient negated. By zero: the quotient all ones, the sign skipped.
	movlb	high(?___alwdiv)
	clrf	low(___alwdiv@s),b
	movf	low(___alwdiv@b),w,b
	iorwf	low(___alwdiv@b+1),w,b
	bz	___alwdiv_apos
	btfss	low(___alwdiv@a+3),7,b
	bra	___alwdiv_apos
	comf	low(___alwdiv@a),f,b
	comf	low(___alwdiv@a+1),f,b
	comf	low(___alwdiv@a+2),f,b
	comf	low(___alwdiv@a+3),f,b
	incf	low(___alwdiv@a),f,b
	movlw	0
	addwfc	low(___alwdiv@a+1),f,b
	addwfc	low(___alwdiv@a+2),f,b
	addwfc	low(___alwdiv@a+3),f,b
	incf	low(___alwdiv@s),f,b
___alwdiv_apos:
	clrf	low(___alwdiv@r),b
	clrf	low(___alwdiv@r+1),b
	movlw	32
	movwf	low(___alwdiv@n),b
___alwdiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___alwdiv@a),f,b
	rlcf	low(___alwdiv@a+1),f,b
	rlcf	low(___alwdiv@a+2),f,b
	rlcf	low(___alwdiv@a+3),f,b
	rlcf	low(___alwdiv@r),f,b
	rlcf	low(___alwdiv@r+1),f,b
	bc	___alwdiv_sub
	movf	low(___alwdiv@b),w,b
	subwf	low(___alwdiv@r),w,b
	movf	low(___alwdiv@b+1),w,b
	subwfb	low(___alwdiv@r+1),w,b
	bnc	___alwdiv_next
___alwdiv_sub:
	movf	low(___alwdiv@b),w,b
	subwf	low(___alwdiv@r),f,b
	movf	low(___alwdiv@b+1),w,b
	subwfb	low(___alwdiv@r+1),f,b
	bsf	low(___alwdiv@a),0,b
___alwdiv_next:
	decfsz	low(___alwdiv@n),f,b
	bra	___alwdiv_loop
	btfss	low(___alwdiv@s),0,b
	return
	comf	low(?___alwdiv),f,b
	comf	low(?___alwdiv+1),f,b
	comf	low(?___alwdiv+2),f,b
	comf	low(?___alwdiv+3),f,b
	incf	low(?___alwdiv),f,b
	movlw	0
	addwfc	low(?___alwdiv+1),f,b
	addwfc	low(?___alwdiv+2),f,b
	addwfc	low(?___alwdiv+3),f,b
	return
