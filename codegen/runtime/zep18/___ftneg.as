; scratch: none
; calls: none
; -a; zero, of an exponent field of 0, stays +0.
	movlb	high(___ftneg@a)
	movf	(___ftneg@a+0)&0ffh,w,b
	movwf	(?___ftneg+0)&0ffh,b
	movf	(___ftneg@a+1)&0ffh,w,b
	movwf	(?___ftneg+1)&0ffh,b
	movf	(___ftneg@a+2)&0ffh,w,b
	xorlw	80h
	movwf	(?___ftneg+2)&0ffh,b
	rlcf	(___ftneg@a+1)&0ffh,w,b
	rlcf	(___ftneg@a+2)&0ffh,w,b
	bnz	___ftneg_done
	clrf	(?___ftneg+0)&0ffh,b
	clrf	(?___ftneg+1)&0ffh,b
	clrf	(?___ftneg+2)&0ffh,b
___ftneg_done:
	return
