; scratch: none
; calls: none
; The 32-bit float a narrowed to 24 bits as constants are: the top three
; bytes, rounded up when the dropped byte is 80h or more, the carry running
; into the exponent; at an exponent field of 255 the mantissa saturates. An
; exponent field of 0 gives +0.
	movlb	high(?___ftoa)
	rlcf	low(___ftoa@a+2),w,b
	rlcf	low(___ftoa@a+3),w,b
	bz	___ftoa_zero
	btfss	low(___ftoa@a+0),7,b
	bra	___ftoa_copy
	; no rounding up past the largest mantissa at exponent 255
	incf	low(___ftoa@a+1),w,b
	bnz	___ftoa_up
	incf	low(___ftoa@a+2),w,b
	bnz	___ftoa_up
	movf	low(___ftoa@a+3),w,b
	iorlw	80h
	incf	0FE8h,w,c
	bz	___ftoa_copy
___ftoa_up:
	incf	low(___ftoa@a+1),f,b
	movlw	0
	addwfc	low(___ftoa@a+2),f,b
	addwfc	low(___ftoa@a+3),f,b
___ftoa_copy:
	movf	low(___ftoa@a+1),w,b
	movwf	low(?___ftoa+0),b
	movf	low(___ftoa@a+2),w,b
	movwf	low(?___ftoa+1),b
	movf	low(___ftoa@a+3),w,b
	movwf	low(?___ftoa+2),b
	return
___ftoa_zero:
	clrf	low(?___ftoa+0),b
	clrf	low(?___ftoa+1),b
	clrf	low(?___ftoa+2),b
	return
