; scratch: none
; calls: none
; -a; zero, of an exponent field of 0, stays +0.
	movlb	high(?___flneg)
	rlcf	low(___flneg@a+2),w,b
	rlcf	low(___flneg@a+3),w,b
	bz	___flneg_zero
	movf	low(___flneg@a+0),w,b
	movwf	low(?___flneg+0),b
	movf	low(___flneg@a+1),w,b
	movwf	low(?___flneg+1),b
	movf	low(___flneg@a+2),w,b
	movwf	low(?___flneg+2),b
	movf	low(___flneg@a+3),w,b
	xorlw	80h
	movwf	low(?___flneg+3),b
	return
___flneg_zero:
	clrf	low(?___flneg+0),b
	clrf	low(?___flneg+1),b
	clrf	low(?___flneg+2),b
	clrf	low(?___flneg+3),b
	return
