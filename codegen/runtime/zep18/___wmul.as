; scratch: t:1
; calls: none
; The low 16 bits of a * b: aL*bL + ((aL*bH + aH*bL) << 8).
	movlb	high(?___wmul)
	movf	low(___wmul@a),w,b
	mulwf	low(___wmul@b+1),b
	movff	0xFF3,___wmul@t		; PRODL
	movf	low(___wmul@a+1),w,b
	mulwf	low(___wmul@b),b
	movf	0xFF3,w,c
	addwf	low(___wmul@t),f,b
	movf	low(___wmul@a),w,b
	mulwf	low(___wmul@b),b
	movf	0xFF4,w,c		; PRODH
	addwf	low(___wmul@t),w,b
	movwf	low(?___wmul+1),b
	movff	0xFF3,?___wmul
	return
