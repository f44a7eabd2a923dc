; scratch: none
; calls: none
; The 24-bit float a widened to 32 bits, exactly: its bytes become the top
; three. An exponent field of 0 gives +0.
	movlb	high(?___xxtofl)
	rlcf	low(___xxtofl@a+1),w,b
	rlcf	low(___xxtofl@a+2),w,b
	bz	___xxtofl_zero
	movf	low(___xxtofl@a+2),w,b
	movwf	low(?___xxtofl+3),b
	movf	low(___xxtofl@a+1),w,b
	movwf	low(?___xxtofl+2),b
	movf	low(___xxtofl@a+0),w,b
	movwf	low(?___xxtofl+1),b
	clrf	low(?___xxtofl+0),b
	return
___xxtofl_zero:
	clrf	low(?___xxtofl+0),b
	clrf	low(?___xxtofl+1),b
	clrf	low(?___xxtofl+2),b
	clrf	low(?___xxtofl+3),b
	return
