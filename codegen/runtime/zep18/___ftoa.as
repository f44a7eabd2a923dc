; scratch: none
; calls: none
; The 32-bit float a narrowed to 24 bits as constants are: the top three
; bytes, rounded up when the dropped byte is 80h or more, the carry running
; into the exponent; at an exponent field of 255 the mantissa saturates. An
; exponent field of 0 gives +0.
	movlb	high(___ftoa@a)
	rlcf	(___ftoa@a+2)&0ffh,w,b
	rlcf	(___ftoa@a+3)&0ffh,w,b
	bz	___ftoa_zero
	movf	(___ftoa@a+1)&0ffh,w,b
	movwf	(?___ftoa+0)&0ffh,b
	movf	(___ftoa@a+2)&0ffh,w,b
	movwf	(?___ftoa+1)&0ffh,b
	movf	(___ftoa@a+3)&0ffh,w,b
	movwf	(?___ftoa+2)&0ffh,b
	btfss	(___ftoa@a+0)&0ffh,7,b
	return
	; no rounding up past the largest mantissa at exponent 255
	incf	(___ftoa@a+1)&0ffh,w,b
	bnz	___ftoa_up
	incf	(___ftoa@a+2)&0ffh,w,b
	bnz	___ftoa_up
	movf	(___ftoa@a+3)&0ffh,w,b
	iorlw	80h
	incf	0FE8h,w,c
	bz	___ftoa_done
___ftoa_up:
	incf	(?___ftoa+0)&0ffh,f,b
	movlw	0
	addwfc	(?___ftoa+1)&0ffh,f,b
	addwfc	(?___ftoa+2)&0ffh,f,b
___ftoa_done:
	return
___ftoa_zero:
	clrf	(?___ftoa+0)&0ffh,b
	clrf	(?___ftoa+1)&0ffh,b
	clrf	(?___ftoa+2)&0ffh,b
	return
