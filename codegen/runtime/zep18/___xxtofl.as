; scratch: none
; calls: none
; The 24-bit float a widened to 32 bits, exactly: its bytes become the top
; three. An exponent field of 0 gives +0.
	movlb	high(___xxtofl@a)
	clrf	(?___xxtofl+0)&0ffh,b
	movf	(___xxtofl@a+0)&0ffh,w,b
	movwf	(?___xxtofl+1)&0ffh,b
	movf	(___xxtofl@a+1)&0ffh,w,b
	movwf	(?___xxtofl+2)&0ffh,b
	movf	(___xxtofl@a+2)&0ffh,w,b
	movwf	(?___xxtofl+3)&0ffh,b
	rlcf	(___xxtofl@a+1)&0ffh,w,b
	rlcf	(___xxtofl@a+2)&0ffh,w,b
	bnz	___xxtofl_done
	clrf	(?___xxtofl+1)&0ffh,b
	clrf	(?___xxtofl+2)&0ffh,b
	clrf	(?___xxtofl+3)&0ffh,b
___xxtofl_done:
	return
