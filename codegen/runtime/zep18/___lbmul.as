; scratch: none
; calls: none
; The low byte of a * b.
	movlb	high(?___lbmul)
	movwf	low(___lbmul@a),b
	mulwf	low(___lbmul@b),b
	movf	0xFF3,w,c
	return
