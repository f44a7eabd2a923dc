; scratch: none
; calls: none
; 1 in W when a >= b, else 0. An exponent field of 0 reads as +0; other
; values order by sign and then by their exponent and mantissa bits.
	movlb	high(___ftge@a)
	rlcf	(___ftge@a+1)&0ffh,w,b
	rlcf	(___ftge@a+2)&0ffh,w,b
	bnz	___ftge_anz
	clrf	(___ftge@a+0)&0ffh,b
	clrf	(___ftge@a+1)&0ffh,b
	clrf	(___ftge@a+2)&0ffh,b
___ftge_anz:
	rlcf	(___ftge@b+1)&0ffh,w,b
	rlcf	(___ftge@b+2)&0ffh,w,b
	bnz	___ftge_bnz
	clrf	(___ftge@b+0)&0ffh,b
	clrf	(___ftge@b+1)&0ffh,b
	clrf	(___ftge@b+2)&0ffh,b
___ftge_bnz:
	movf	(___ftge@a+2)&0ffh,w,b
	xorwf	(___ftge@b+2)&0ffh,w,b
	bnn	___ftge_same
	; signs differ: a >= b when a is the positive one
	btfsc	(___ftge@a+2)&0ffh,7,b
	retlw	0
	retlw	1
___ftge_same:
	btfsc	(___ftge@a+2)&0ffh,7,b
	bra	___ftge_neg
	; both positive: a - b without borrow
	movf	(___ftge@b+0)&0ffh,w,b
	subwf	(___ftge@a+0)&0ffh,w,b
	movf	(___ftge@b+1)&0ffh,w,b
	subwfb	(___ftge@a+1)&0ffh,w,b
	movf	(___ftge@b+2)&0ffh,w,b
	subwfb	(___ftge@a+2)&0ffh,w,b
	bc	___ftge_yes
	retlw	0
___ftge_neg:
	; both negative: b - a without borrow
	movf	(___ftge@a+0)&0ffh,w,b
	subwf	(___ftge@b+0)&0ffh,w,b
	movf	(___ftge@a+1)&0ffh,w,b
	subwfb	(___ftge@b+1)&0ffh,w,b
	movf	(___ftge@a+2)&0ffh,w,b
	subwfb	(___ftge@b+2)&0ffh,w,b
	bc	___ftge_yes
	retlw	0
___ftge_yes:
	retlw	1
