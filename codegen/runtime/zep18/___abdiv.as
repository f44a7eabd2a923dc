; scratch: r:1 n:1 s:1
; calls: none
; The quotient of the signed byte division a / b, by shifting and subtracting
; (the remainder in r, the quotient bits into a): r, never above the
; dividend's bits shifted in, is compared before it is reduced. By
; zero: the quotient all ones, the remainder the dividend.
; Signed: on the magnitudes, the quotient negated when the signs differ.
	movlb	high(?___abdiv)
	movwf	low(___abdiv@a),b
	movf	low(___abdiv@b),w,b
	bnz	___abdiv_signs
	movlw	0xFF
	return
___abdiv_signs:
	clrf	low(___abdiv@s),b
	btfss	low(___abdiv@a),7,b
	bra	___abdiv_apos
	comf	low(___abdiv@a),f,b
	incf	low(___abdiv@a),f,b
	btg	low(___abdiv@s),0,b
___abdiv_apos:
	btfss	low(___abdiv@b),7,b
	bra	___abdiv_bpos
	comf	low(___abdiv@b),f,b
	incf	low(___abdiv@b),f,b
	btg	low(___abdiv@s),0,b
___abdiv_bpos:
	clrf	low(___abdiv@r),b
	movlw	8
	movwf	low(___abdiv@n),b
___abdiv_loop:
	bcf	0xFD8,0,c
	rlcf	low(___abdiv@a),f,b
	rlcf	low(___abdiv@r),f,b
	movf	low(___abdiv@b),w,b
	subwf	low(___abdiv@r),w,b
	bnc	___abdiv_next
	movf	low(___abdiv@b),w,b
	subwf	low(___abdiv@r),f,b
	bsf	low(___abdiv@a),0,b
___abdiv_next:
	decfsz	low(___abdiv@n),f,b
	bra	___abdiv_loop
	btfsc	low(___abdiv@s),0,b
	bra	___abdiv_neg
	movf	low(___abdiv@a),w,b
	return
___abdiv_neg:
	comf	low(___abdiv@a),f,b
	incf	low(___abdiv@a),f,b
	movf	low(___abdiv@a),w,b
	return
