; scratch: p:2
; calls: none
; memcpy(d, s, n): n bytes from s to d, one at a time through FSR0, which
; takes turns at the two pointers; answers d (a, left as it is).
	movlb	high(?_memcpy)
	movf	low(memcpy@a),w,b
	movwf	low(memcpy@p),b
	movf	low(memcpy@a+1),w,b
	movwf	low(memcpy@p+1),b
_memcpy_loop:
	movf	low(memcpy@c),w,b
	iorwf	low(memcpy@c+1),w,b
	bz	_memcpy_done
	movff	memcpy@b,0xFE9
	movff	memcpy@b+1,0xFEA
	movf	0xFEF,w,c		; INDF0
	movff	memcpy@p,0xFE9
	movff	memcpy@p+1,0xFEA
	movwf	0xFEF,c
	infsnz	low(memcpy@b),f,b
	incf	low(memcpy@b+1),f,b
	infsnz	low(memcpy@p),f,b
	incf	low(memcpy@p+1),f,b
	decf	low(memcpy@c),f,b
	btfss	0xFD8,0,c		; a borrow out of the low byte
	decf	low(memcpy@c+1),f,b
	bra	_memcpy_loop
_memcpy_done:
	return
