; scratch: p:3
; calls: none
; The 32-bit product of two signed 16-bit operands: the unsigned
; product of their bits, less b * 2^16 for a negative a and a * 2^16
; for a negative b.
; The result overlays the operands: bytes 1 to 3 gather in p, and
; a[0] * b[0], the last product, goes out with them.
	movlb	high(?___awlmul)
	movf	low(___awlmul@a),w,b
	mulwf	low(___awlmul@b+1),b
	movff	0xFF3,___awlmul@p
	movff	0xFF4,___awlmul@p+1
	movf	low(___awlmul@a+1),w,b
	mulwf	low(___awlmul@b),b
	movf	0xFF3,w,c
	addwf	low(___awlmul@p),f,b
	movf	0xFF4,w,c
	addwfc	low(___awlmul@p+1),f,b
; clrf keeps the carry, which the rotate takes in
	clrf	low(___awlmul@p+2),b
	rlcf	low(___awlmul@p+2),f,b
	btfss	low(___awlmul@a+1),7,b
	bra	___awlmul_apos
	movf	low(___awlmul@b),w,b
	subwf	low(___awlmul@p+1),f,b
	movf	low(___awlmul@b+1),w,b
	subwfb	low(___awlmul@p+2),f,b
___awlmul_apos:
	btfss	low(___awlmul@b+1),7,b
	bra	___awlmul_bpos
	movf	low(___awlmul@a),w,b
	subwf	low(___awlmul@p+1),f,b
	movf	low(___awlmul@a+1),w,b
	subwfb	low(___awlmul@p+2),f,b
___awlmul_bpos:
	movf	low(___awlmul@a+1),w,b
	mulwf	low(___awlmul@b+1),b
	movf	0xFF3,w,c
	addwf	low(___awlmul@p+1),f,b
	movf	0xFF4,w,c
	addwfc	low(___awlmul@p+2),f,b
	movf	low(___awlmul@a),w,b
	mulwf	low(___awlmul@b),b
	movff	0xFF3,?___awlmul
	movf	0xFF4,w,c
	addwf	low(___awlmul@p),w,b
	movwf	low(?___awlmul+1),b
	movlw	0
	addwfc	low(___awlmul@p+1),w,b
	movwf	low(?___awlmul+2),b
	movlw	0
	addwfc	low(___awlmul@p+2),w,b
	movwf	low(?___awlmul+3),b
	return
