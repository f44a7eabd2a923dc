; scratch: p:2
; calls: none
; strcpy(d, s): s up to and including its NUL into d; answers d.
	movlb	high(?_strcpy)
	movf	low(strcpy@a),w,b
	movwf	low(strcpy@p),b
	movf	low(strcpy@a+1),w,b
	movwf	low(strcpy@p+1),b
_strcpy_loop:
	movff	strcpy@b,0xFE9
	movff	strcpy@b+1,0xFEA
	movf	0xFEF,w,c		; sets Z for the NUL; movff and movwf keep it
	movff	strcpy@p,0xFE9
	movff	strcpy@p+1,0xFEA
	movwf	0xFEF,c
	bz	_strcpy_done
	infsnz	low(strcpy@b),f,b
	incf	low(strcpy@b+1),f,b
	infsnz	low(strcpy@p),f,b
	incf	low(strcpy@p+1),f,b
	bra	_strcpy_loop
_strcpy_done:
	return
