; scratch: none
; calls: none
; labs(a): a negated when negative, in place (the result overlays a); the
; most negative long stays as it is.
	movlb	high(?_labs)
	btfss	low(labs@a+3),7,b
	return
	comf	low(labs@a),f,b
	comf	low(labs@a+1),f,b
	comf	low(labs@a+2),f,b
	comf	low(labs@a+3),f,b
	incf	low(labs@a),f,b
	movlw	0
	addwfc	low(labs@a+1),f,b
	addwfc	low(labs@a+2),f,b
	addwfc	low(labs@a+3),f,b
	return
