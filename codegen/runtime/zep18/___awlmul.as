; scratch: p:4
; calls: none
; The 32-bit product of two signed 16-bit operands: the unsigned
; product of their bits, less b * 2^16 for a negative a and a * 2^16
; for a negative b.
	movlb	high(?___awlmul)
	movf	low(___awlmul@a),w,b
	mulwf	low(___awlmul@b),b
	movff	0xFF3,___awlmul@p
	movff	0xFF4,___awlmul@p+1
	movf	low(___awlmul@a+1),w,b
	mulwf	low(___awlmul@b+1),b
	movff	0xFF3,___awlmul@p+2
	movff	0xFF4,___awlmul@p+3
	movf	low(___awlmul@a),w,b
	mulwf	low(___awlmul@b+1),b
	movf	0xFF3,w,c
	addwf	low(___awlmul@p+1),f,b
	movf	0xFF4,w,c
	addwfc	low(___awlmul@p+2),f,b
	movlw	0
	addwfc	low(___awlmul@p+3),f,b
	movf	low(___awlmul@a+1),w,b
	mulwf	low(___awlmul@b),b
	movf	0xFF3,w,c
	addwf	low(___awlmul@p+1),f,b
	movf	0xFF4,w,c
	addwfc	low(___awlmul@p+2),f,b
	movlw	0
	addwfc	low(___awlmul@p+3),f,b
	btfss	low(___awlmul@a+1),7,b
	bra	___awlmul_apos
	movf	low(___awlmul@b),w,b
	subwf	low(___awlmul@p+2),f,b
	movf	low(___awlmul@b+1),w,b
	subwfb	low(___awlmul@p+3),f,b
___awlmul_apos:
	btfss	low(___awlmul@b+1),7,b
	bra	___awlmul_bpos
	movf	low(___awlmul@a),w,b
	subwf	low(___awlmul@p+2),f,b
	movf	low(___awlmul@a+1),w,b
	subwfb	low(___awlmul@p+3),f,b
___awlmul_bpos:
; the result overlays the operands: written last
	movf	low(___awlmul@p),w,b
	movwf	low(?___awlmul),b
	movf	low(___awlmul@p+1),w,b
	movwf	low(?___awlmul+1),b
	movf	low(___awlmul@p+2),w,b
	movwf	low(?___awlmul+2),b
	movf	low(___awlmul@p+3),w,b
	movwf	low(?___awlmul+3),b
	return
