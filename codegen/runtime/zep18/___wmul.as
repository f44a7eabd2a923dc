; scratch: p:1
; calls: none
; The low 16 bits of a * b, signed or not: the byte products a[i] * b[j]
; at byte i + j. The two cross products gather in p while a is still
; there; the low product then goes out with them into the result, which
; overlays a.
	movlb	high(?___wmul)
	movf	low(___wmul@a+1),w,b
	mulwf	low(___wmul@b),b
	movff	0xFF3,___wmul@p
	movf	low(___wmul@a),w,b
	mulwf	low(___wmul@b+1),b
	movf	0xFF3,w,c
	addwf	low(___wmul@p),f,b
	movf	low(___wmul@a),w,b
	mulwf	low(___wmul@b),b
	movff	0xFF3,?___wmul
	movf	0xFF4,w,c
	addwf	low(___wmul@p),w,b
	movwf	low(?___wmul+1),b
	return
