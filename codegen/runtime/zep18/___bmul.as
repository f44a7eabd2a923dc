; scratch: none
; calls: none
; The low byte of a * b.
	movlb	high(?___bmul)
	movwf	low(___bmul@a),b
	mulwf	low(___bmul@b),b
	movf	0xFF3,w,c
	return
