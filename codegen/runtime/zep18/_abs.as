; scratch: none
; calls: none
; abs(a): a negated when negative, in place (the result overlays a); the
; most negative int stays as it is.
	movlb	high(?_abs)
	btfss	low(abs@a+1),7,b
	return
	comf	low(abs@a),f,b
	comf	low(abs@a+1),f,b
	incf	low(abs@a),f,b
	movlw	0
	addwfc	low(abs@a+1),f,b
	return
