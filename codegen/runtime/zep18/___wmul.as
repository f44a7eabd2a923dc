; scratch: p:2
; calls: none
; The low 16 bits of a * b, signed or not: the sum of the byte
; products a[i] * b[j] at byte i + j.
	movlb	high(?___wmul)
	clrf	low(___wmul@p),b
	clrf	low(___wmul@p+1),b
	movf	low(___wmul@a),w,b
	mulwf	low(___wmul@b),b
	movf	0xFF3,w,c
	addwf	low(___wmul@p),f,b
	movf	0xFF4,w,c
	addwfc	low(___wmul@p+1),f,b
	movf	low(___wmul@a),w,b
	mulwf	low(___wmul@b+1),b
	movf	0xFF3,w,c
	addwf	low(___wmul@p+1),f,b
	movf	low(___wmul@a+1),w,b
	mulwf	low(___wmul@b),b
	movf	0xFF3,w,c
	addwf	low(___wmul@p+1),f,b
	movf	low(___wmul@p),w,b
	movwf	low(?___wmul),b
	movf	low(___wmul@p+1),w,b
	movwf	low(?___wmul+1),b
	return
