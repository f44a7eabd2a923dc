; scratch: none
; calls: none
; 1 in W when a equals b, else 0. Every value of an exponent field of 0 is
; zero, of either sign; other values are equal when their bits are.
	movlb	high(?___fleq)
	rlcf	low(___fleq@a+2),w,b
	rlcf	low(___fleq@a+3),w,b
	bnz	___fleq_anz
	rlcf	low(___fleq@b+2),w,b
	rlcf	low(___fleq@b+3),w,b
	bz	___fleq_yes
	retlw	0
___fleq_anz:
	movf	low(___fleq@a+0),w,b
	xorwf	low(___fleq@b+0),w,b
	bnz	___fleq_no
	movf	low(___fleq@a+1),w,b
	xorwf	low(___fleq@b+1),w,b
	bnz	___fleq_no
	movf	low(___fleq@a+2),w,b
	xorwf	low(___fleq@b+2),w,b
	bnz	___fleq_no
	movf	low(___fleq@a+3),w,b
	xorwf	low(___fleq@b+3),w,b
	bnz	___fleq_no
___fleq_yes:
	retlw	1
___fleq_no:
	retlw	0
