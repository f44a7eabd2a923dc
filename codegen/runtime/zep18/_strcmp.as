; scratch: t:1
; calls: none
; strcmp(s1, s2): the difference of the first bytes that differ, as
; unsigned chars, or 0 at a common NUL.
	movlb	high(?_strcmp)
_strcmp_loop:
	movff	strcmp@b,0xFE9
	movff	strcmp@b+1,0xFEA
	movf	0xFEF,w,c
	movwf	low(strcmp@t),b
	movff	strcmp@a,0xFE9
	movff	strcmp@a+1,0xFEA
	movf	low(strcmp@t),w,b
	subwf	0xFEF,w,c		; *s1 - *s2, no borrow when *s1 >= *s2
	bnz	_strcmp_differ
	movf	low(strcmp@t),w,b
	bz	_strcmp_same
	infsnz	low(strcmp@a),f,b
	incf	low(strcmp@a+1),f,b
	infsnz	low(strcmp@b),f,b
	incf	low(strcmp@b+1),f,b
	bra	_strcmp_loop
_strcmp_differ:
	movwf	low(?_strcmp),b
	clrf	low(?_strcmp+1),b
	btfss	0xFD8,0,c
	setf	low(?_strcmp+1),b
	return
_strcmp_same:
	clrf	low(?_strcmp),b
	clrf	low(?_strcmp+1),b
	return
