; scratch: none
; calls: none
; -a; zero, of an exponent field of 0, stays +0.
	movlb	high(___flneg@a)
	movf	(___flneg@a+0)&0ffh,w,b
	movwf	(?___flneg+0)&0ffh,b
	movf	(___flneg@a+1)&0ffh,w,b
	movwf	(?___flneg+1)&0ffh,b
	movf	(___flneg@a+2)&0ffh,w,b
	movwf	(?___flneg+2)&0ffh,b
	movf	(___flneg@a+3)&0ffh,w,b
	xorlw	80h
	movwf	(?___flneg+3)&0ffh,b
	rlcf	(___flneg@a+2)&0ffh,w,b
	rlcf	(___flneg@a+3)&0ffh,w,b
	bnz	___flneg_done
	clrf	(?___flneg+0)&0ffh,b
	clrf	(?___flneg+1)&0ffh,b
	clrf	(?___flneg+2)&0ffh,b
	clrf	(?___flneg+3)&0ffh,b
___flneg_done:
	return
