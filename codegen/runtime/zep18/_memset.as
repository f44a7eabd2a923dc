; scratch: none
; calls: none
; memset(d, c, n): n bytes of d set to the low byte of c; answers d.
	movlb	high(?_memset)
	movff	memset@a,0xFE9
	movff	memset@a+1,0xFEA
_memset_loop:
	movf	low(memset@c),w,b
	iorwf	low(memset@c+1),w,b
	bz	_memset_done
	movf	low(memset@b),w,b
	movwf	0xFEE,c			; POSTINC0
	decf	low(memset@c),f,b
	btfss	0xFD8,0,c
	decf	low(memset@c+1),f,b
	bra	_memset_loop
_memset_done:
	return
