; scratch: t:1
; calls: none
; memcmp(s1, s2, n): the difference of the first bytes that differ, as
; unsigned chars, or 0.
	movlb	high(?_memcmp)
_memcmp_loop:
	movf	low(memcmp@c),w,b
	iorwf	low(memcmp@c+1),w,b
	bz	_memcmp_same
	movff	memcmp@b,0xFE9
	movff	memcmp@b+1,0xFEA
	movf	0xFEF,w,c
	movwf	low(memcmp@t),b
	movff	memcmp@a,0xFE9
	movff	memcmp@a+1,0xFEA
	movf	low(memcmp@t),w,b
	subwf	0xFEF,w,c		; *s1 - *s2, no borrow when *s1 >= *s2
	bnz	_memcmp_differ
	infsnz	low(memcmp@a),f,b
	incf	low(memcmp@a+1),f,b
	infsnz	low(memcmp@b),f,b
	incf	low(memcmp@b+1),f,b
	decf	low(memcmp@c),f,b
	btfss	0xFD8,0,c
	decf	low(memcmp@c+1),f,b
	bra	_memcmp_loop
_memcmp_differ:
	movwf	low(?_memcmp),b
	clrf	low(?_memcmp+1),b
	btfss	0xFD8,0,c
	setf	low(?_memcmp+1),b
	return
_memcmp_same:
	clrf	low(?_memcmp),b
	clrf	low(?_memcmp+1),b
	return
