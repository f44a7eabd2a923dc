; scratch: none
; calls: none
; 1 in W when a >= b, else 0. An exponent field of 0 reads as +0; other
; values order by sign and then by their exponent and mantissa bits.
	movlb	high(?___flge)
	rlcf	low(___flge@a+2),w,b
	rlcf	low(___flge@a+3),w,b
	bnz	___flge_anz
	clrf	low(___flge@a+0),b
	clrf	low(___flge@a+1),b
	clrf	low(___flge@a+2),b
	clrf	low(___flge@a+3),b
___flge_anz:
	rlcf	low(___flge@b+2),w,b
	rlcf	low(___flge@b+3),w,b
	bnz	___flge_bnz
	clrf	low(___flge@b+0),b
	clrf	low(___flge@b+1),b
	clrf	low(___flge@b+2),b
	clrf	low(___flge@b+3),b
___flge_bnz:
	movf	low(___flge@a+3),w,b
	xorwf	low(___flge@b+3),w,b
	bnn	___flge_same
	; signs differ: a >= b when a is the positive one
	btfsc	low(___flge@a+3),7,b
	retlw	0
	retlw	1
___flge_same:
	btfsc	low(___flge@a+3),7,b
	bra	___flge_neg
	; both positive: a - b without borrow
	movf	low(___flge@b+0),w,b
	subwf	low(___flge@a+0),w,b
	movf	low(___flge@b+1),w,b
	subwfb	low(___flge@a+1),w,b
	movf	low(___flge@b+2),w,b
	subwfb	low(___flge@a+2),w,b
	movf	low(___flge@b+3),w,b
	subwfb	low(___flge@a+3),w,b
	bc	___flge_yes
	retlw	0
___flge_neg:
	; both negative: b - a without borrow
	movf	low(___flge@a+0),w,b
	subwf	low(___flge@b+0),w,b
	movf	low(___flge@a+1),w,b
	subwfb	low(___flge@b+1),w,b
	movf	low(___flge@a+2),w,b
	subwfb	low(___flge@b+2),w,b
	movf	low(___flge@a+3),w,b
	subwfb	low(___flge@b+3),w,b
	bc	___flge_yes
	retlw	0
___flge_yes:
	retlw	1
