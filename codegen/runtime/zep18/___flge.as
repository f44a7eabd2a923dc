; scratch: none
; calls: none
; 1 in W when a >= b, else 0. An exponent field of 0 reads as +0; other
; values order by sign and then by their exponent and mantissa bits.
	movlb	high(___flge@a)
	rlcf	(___flge@a+2)&0ffh,w,b
	rlcf	(___flge@a+3)&0ffh,w,b
	bnz	___flge_anz
	clrf	(___flge@a+0)&0ffh,b
	clrf	(___flge@a+1)&0ffh,b
	clrf	(___flge@a+2)&0ffh,b
	clrf	(___flge@a+3)&0ffh,b
___flge_anz:
	rlcf	(___flge@b+2)&0ffh,w,b
	rlcf	(___flge@b+3)&0ffh,w,b
	bnz	___flge_bnz
	clrf	(___flge@b+0)&0ffh,b
	clrf	(___flge@b+1)&0ffh,b
	clrf	(___flge@b+2)&0ffh,b
	clrf	(___flge@b+3)&0ffh,b
___flge_bnz:
	movf	(___flge@a+3)&0ffh,w,b
	xorwf	(___flge@b+3)&0ffh,w,b
	bnn	___flge_same
	; signs differ: a >= b when a is the positive one
	btfsc	(___flge@a+3)&0ffh,7,b
	retlw	0
	retlw	1
___flge_same:
	btfsc	(___flge@a+3)&0ffh,7,b
	bra	___flge_neg
	; both positive: a - b without borrow
	movf	(___flge@b+0)&0ffh,w,b
	subwf	(___flge@a+0)&0ffh,w,b
	movf	(___flge@b+1)&0ffh,w,b
	subwfb	(___flge@a+1)&0ffh,w,b
	movf	(___flge@b+2)&0ffh,w,b
	subwfb	(___flge@a+2)&0ffh,w,b
	movf	(___flge@b+3)&0ffh,w,b
	subwfb	(___flge@a+3)&0ffh,w,b
	bc	___flge_yes
	retlw	0
___flge_neg:
	; both negative: b - a without borrow
	movf	(___flge@a+0)&0ffh,w,b
	subwf	(___flge@b+0)&0ffh,w,b
	movf	(___flge@a+1)&0ffh,w,b
	subwfb	(___flge@b+1)&0ffh,w,b
	movf	(___flge@a+2)&0ffh,w,b
	subwfb	(___flge@b+2)&0ffh,w,b
	movf	(___flge@a+3)&0ffh,w,b
	subwfb	(___flge@b+3)&0ffh,w,b
	bc	___flge_yes
	retlw	0
___flge_yes:
	retlw	1
