; scratch: p:4 n:1
; calls: none
; The low 32 bits of a * b, signed or not, by shifting and adding: b
; shifted out a bit at a time from the low end, a added into p for each
; set bit and doubled each round. A loop, not the ten byte products: the
; routine is a third of their size.
	movlb	high(?___lmul)
	clrf	low(___lmul@p),b
	clrf	low(___lmul@p+1),b
	clrf	low(___lmul@p+2),b
	clrf	low(___lmul@p+3),b
	movlw	32
	movwf	low(___lmul@n),b
___lmul_loop:
	rrcf	low(___lmul@b+3),f,b
	rrcf	low(___lmul@b+2),f,b
	rrcf	low(___lmul@b+1),f,b
	rrcf	low(___lmul@b),f,b
	btfss	0xFD8,0,c
	bra	___lmul_next
	movf	low(___lmul@a),w,b
	addwf	low(___lmul@p),f,b
	movf	low(___lmul@a+1),w,b
	addwfc	low(___lmul@p+1),f,b
	movf	low(___lmul@a+2),w,b
	addwfc	low(___lmul@p+2),f,b
	movf	low(___lmul@a+3),w,b
	addwfc	low(___lmul@p+3),f,b
___lmul_next:
	bcf	0xFD8,0,c
	rlcf	low(___lmul@a),f,b
	rlcf	low(___lmul@a+1),f,b
	rlcf	low(___lmul@a+2),f,b
	rlcf	low(___lmul@a+3),f,b
	decfsz	low(___lmul@n),f,b
	bra	___lmul_loop
	movf	low(___lmul@p),w,b
	movwf	low(?___lmul),b
	movf	low(___lmul@p+1),w,b
	movwf	low(?___lmul+1),b
	movf	low(___lmul@p+2),w,b
	movwf	low(?___lmul+2),b
	movf	low(___lmul@p+3),w,b
	movwf	low(?___lmul+3),b
	return
