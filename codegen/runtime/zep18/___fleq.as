; scratch: none
; calls: none
; 1 in W when a equals b, else 0. Every value of an exponent field of 0 is
; zero, of either sign; other values are equal when their bits are.
	movlb	high(___fleq@a)
	rlcf	(___fleq@a+2)&0ffh,w,b
	rlcf	(___fleq@a+3)&0ffh,w,b
	bnz	___fleq_anz
	rlcf	(___fleq@b+2)&0ffh,w,b
	rlcf	(___fleq@b+3)&0ffh,w,b
	bz	___fleq_yes
	retlw	0
___fleq_anz:
	movf	(___fleq@a+0)&0ffh,w,b
	xorwf	(___fleq@b+0)&0ffh,w,b
	bnz	___fleq_no
	movf	(___fleq@a+1)&0ffh,w,b
	xorwf	(___fleq@b+1)&0ffh,w,b
	bnz	___fleq_no
	movf	(___fleq@a+2)&0ffh,w,b
	xorwf	(___fleq@b+2)&0ffh,w,b
	bnz	___fleq_no
	movf	(___fleq@a+3)&0ffh,w,b
	xorwf	(___fleq@b+3)&0ffh,w,b
	bnz	___fleq_no
___fleq_yes:
	retlw	1
___fleq_no:
	retlw	0
