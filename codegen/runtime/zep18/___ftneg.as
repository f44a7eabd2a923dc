; scratch: none
; calls: none
; -a; zero, of an exponent field of 0, stays +0.
	movlb	high(?___ftneg)
	rlcf	low(___ftneg@a+1),w,b
	rlcf	low(___ftneg@a+2),w,b
	bz	___ftneg_zero
	movf	low(___ftneg@a+0),w,b
	movwf	low(?___ftneg+0),b
	movf	low(___ftneg@a+1),w,b
	movwf	low(?___ftneg+1),b
	movf	low(___ftneg@a+2),w,b
	xorlw	80h
	movwf	low(?___ftneg+2),b
	return
___ftneg_zero:
	clrf	low(?___ftneg+0),b
	clrf	low(?___ftneg+1),b
	clrf	low(?___ftneg+2),b
	return
