; scratch: p:4 n:1
; calls: none
; The low 32 bits of a * b, signed or not, by adding and shifting right:
; for each bit of a from the low end, b is added into p when it is set,
; and p:a shifts right a bit. After 32 rounds the low half of the product
; is in a, where the result lies: no copy. A loop, not the ten byte
; products: the routine is a quarter of their size.
; The carry that shifts in at the top of p is left as it is (the carry of
; the sum, or a's last bit): a bit entering there in round k ends at bit
; 32+k of the product and never reaches a, so no clearing is needed; p
; is not the high half of the product.
	movlb	high(?___lmul)
	clrf	low(___lmul@p),b
	clrf	low(___lmul@p+1),b
	clrf	low(___lmul@p+2),b
	clrf	low(___lmul@p+3),b
	movlw	32
	movwf	low(___lmul@n),b
___lmul_loop:
	btfss	low(___lmul@a),0,b
	bra	___lmul_shift
	movf	low(___lmul@b),w,b
	addwf	low(___lmul@p),f,b
	movf	low(___lmul@b+1),w,b
	addwfc	low(___lmul@p+1),f,b
	movf	low(___lmul@b+2),w,b
	addwfc	low(___lmul@p+2),f,b
	movf	low(___lmul@b+3),w,b
	addwfc	low(___lmul@p+3),f,b
___lmul_shift:
	rrcf	low(___lmul@p+3),f,b
	rrcf	low(___lmul@p+2),f,b
	rrcf	low(___lmul@p+1),f,b
	rrcf	low(___lmul@p),f,b
	rrcf	low(___lmul@a+3),f,b
	rrcf	low(___lmul@a+2),f,b
	rrcf	low(___lmul@a+1),f,b
	rrcf	low(___lmul@a),f,b
	decfsz	low(___lmul@n),f,b
	bra	___lmul_loop
	return
; Entries for operands that are ints widened to longs: the caller stores
; their low two bytes, and the sign fills the top two here, for b and a
; (___lmul_sxab) or a alone (___lmul_sxa), once for every call. An entry
; that no call names is unreachable code, which the assembler drops. A
; goto, not a bra, goes back: the optimiser then drops the return that the
; compiler writes after the body, and the goto is laid out as a bra.
___lmul_sxab:
	movlb	high(?___lmul)
	movlw	0
	btfsc	low(___lmul@b+1),7,b
	movlw	255
	movwf	low(___lmul@b+2),b
	movwf	low(___lmul@b+3),b
___lmul_sxa:
	movlb	high(?___lmul)
	movlw	0
	btfsc	low(___lmul@a+1),7,b
	movlw	255
	movwf	low(___lmul@a+2),b
	movwf	low(___lmul@a+3),b
	goto	___lmul
