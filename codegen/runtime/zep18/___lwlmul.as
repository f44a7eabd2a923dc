; scratch: p:3
; calls: none
; The 32-bit product of two unsigned 16-bit operands: the byte
; products a[i] * b[j] added at byte i + j.
; The result overlays the operands: bytes 1 to 3 gather in p, and
; a[0] * b[0], the last product, goes out with them.
	movlb	high(?___lwlmul)
	movf	low(___lwlmul@a),w,b
	mulwf	low(___lwlmul@b+1),b
	movff	0xFF3,___lwlmul@p
	movff	0xFF4,___lwlmul@p+1
	movf	low(___lwlmul@a+1),w,b
	mulwf	low(___lwlmul@b),b
	movf	0xFF3,w,c
	addwf	low(___lwlmul@p),f,b
	movf	0xFF4,w,c
	addwfc	low(___lwlmul@p+1),f,b
; clrf keeps the carry, which the rotate takes in
	clrf	low(___lwlmul@p+2),b
	rlcf	low(___lwlmul@p+2),f,b
	movf	low(___lwlmul@a+1),w,b
	mulwf	low(___lwlmul@b+1),b
	movf	0xFF3,w,c
	addwf	low(___lwlmul@p+1),f,b
	movf	0xFF4,w,c
	addwfc	low(___lwlmul@p+2),f,b
	movf	low(___lwlmul@a),w,b
	mulwf	low(___lwlmul@b),b
	movff	0xFF3,?___lwlmul
	movf	0xFF4,w,c
	addwf	low(___lwlmul@p),w,b
	movwf	low(?___lwlmul+1),b
	movlw	0
	addwfc	low(___lwlmul@p+1),w,b
	movwf	low(?___lwlmul+2),b
	movlw	0
	addwfc	low(___lwlmul@p+2),w,b
	movwf	low(?___lwlmul+3),b
	return
