; scratch: p:4
; calls: none
; The 32-bit product of two unsigned 16-bit operands: the byte
; products a[i] * b[j] added at byte i + j.
	movlb	high(?___lwlmul)
	movf	low(___lwlmul@a),w,b
	mulwf	low(___lwlmul@b),b
	movff	0xFF3,___lwlmul@p
	movff	0xFF4,___lwlmul@p+1
	movf	low(___lwlmul@a+1),w,b
	mulwf	low(___lwlmul@b+1),b
	movff	0xFF3,___lwlmul@p+2
	movff	0xFF4,___lwlmul@p+3
	movf	low(___lwlmul@a),w,b
	mulwf	low(___lwlmul@b+1),b
	movf	0xFF3,w,c
	addwf	low(___lwlmul@p+1),f,b
	movf	0xFF4,w,c
	addwfc	low(___lwlmul@p+2),f,b
	movlw	0
	addwfc	low(___lwlmul@p+3),f,b
	movf	low(___lwlmul@a+1),w,b
	mulwf	low(___lwlmul@b),b
	movf	0xFF3,w,c
	addwf	low(___lwlmul@p+1),f,b
	movf	0xFF4,w,c
	addwfc	low(___lwlmul@p+2),f,b
	movlw	0
	addwfc	low(___lwlmul@p+3),f,b
; the result overlays the operands: written last
	movf	low(___lwlmul@p),w,b
	movwf	low(?___lwlmul),b
	movf	low(___lwlmul@p+1),w,b
	movwf	low(?___lwlmul+1),b
	movf	low(___lwlmul@p+2),w,b
	movwf	low(?___lwlmul+2),b
	movf	low(___lwlmul@p+3),w,b
	movwf	low(?___lwlmul+3),b
	return
