; scratch: none
; calls: none
; 1 in W when a >= b, else 0. An exponent field of 0 reads as +0; other
; values order by sign and then by their exponent and mantissa bits.
	movlb	high(?___ftge)
	rlcf	low(___ftge@a+1),w,b
	rlcf	low(___ftge@a+2),w,b
	bnz	___ftge_anz
	clrf	low(___ftge@a+0),b
	clrf	low(___ftge@a+1),b
	clrf	low(___ftge@a+2),b
___ftge_anz:
	rlcf	low(___ftge@b+1),w,b
	rlcf	low(___ftge@b+2),w,b
	bnz	___ftge_bnz
	clrf	low(___ftge@b+0),b
	clrf	low(___ftge@b+1),b
	clrf	low(___ftge@b+2),b
___ftge_bnz:
	movf	low(___ftge@a+2),w,b
	xorwf	low(___ftge@b+2),w,b
	bnn	___ftge_same
	; signs differ: a >= b when a is the positive one
	btfsc	low(___ftge@a+2),7,b
	retlw	0
	retlw	1
___ftge_same:
	btfsc	low(___ftge@a+2),7,b
	bra	___ftge_neg
	; both positive: a - b without borrow
	movf	low(___ftge@b+0),w,b
	subwf	low(___ftge@a+0),w,b
	movf	low(___ftge@b+1),w,b
	subwfb	low(___ftge@a+1),w,b
	movf	low(___ftge@b+2),w,b
	subwfb	low(___ftge@a+2),w,b
	bc	___ftge_yes
	retlw	0
___ftge_neg:
	; both negative: b - a without borrow
	movf	low(___ftge@a+0),w,b
	subwf	low(___ftge@b+0),w,b
	movf	low(___ftge@a+1),w,b
	subwfb	low(___ftge@b+1),w,b
	movf	low(___ftge@a+2),w,b
	subwfb	low(___ftge@b+2),w,b
	bc	___ftge_yes
	retlw	0
___ftge_yes:
	retlw	1
