; scratch: p:3
; calls: none
; The low 24 bits of a * b, signed or not: the sum of the byte
; products a[i] * b[j] at byte i + j.
	movlb	high(?___tmul)
	clrf	low(___tmul@p),b
	clrf	low(___tmul@p+1),b
	clrf	low(___tmul@p+2),b
	movf	low(___tmul@a),w,b
	mulwf	low(___tmul@b),b
	movf	0xFF3,w,c
	addwf	low(___tmul@p),f,b
	movf	0xFF4,w,c
	addwfc	low(___tmul@p+1),f,b
	movlw	0
	addwfc	low(___tmul@p+2),f,b
	movf	low(___tmul@a),w,b
	mulwf	low(___tmul@b+1),b
	movf	0xFF3,w,c
	addwf	low(___tmul@p+1),f,b
	movf	0xFF4,w,c
	addwfc	low(___tmul@p+2),f,b
	movf	low(___tmul@a),w,b
	mulwf	low(___tmul@b+2),b
	movf	0xFF3,w,c
	addwf	low(___tmul@p+2),f,b
	movf	low(___tmul@a+1),w,b
	mulwf	low(___tmul@b),b
	movf	0xFF3,w,c
	addwf	low(___tmul@p+1),f,b
	movf	0xFF4,w,c
	addwfc	low(___tmul@p+2),f,b
	movf	low(___tmul@a+1),w,b
	mulwf	low(___tmul@b+1),b
	movf	0xFF3,w,c
	addwf	low(___tmul@p+2),f,b
	movf	low(___tmul@a+2),w,b
	mulwf	low(___tmul@b),b
	movf	0xFF3,w,c
	addwf	low(___tmul@p+2),f,b
	movf	low(___tmul@p),w,b
	movwf	low(?___tmul),b
	movf	low(___tmul@p+1),w,b
	movwf	low(?___tmul+1),b
	movf	low(___tmul@p+2),w,b
	movwf	low(?___tmul+2),b
	return
