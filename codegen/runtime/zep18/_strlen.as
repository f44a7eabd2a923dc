; scratch: n:2
; calls: none
; strlen(s): the bytes before the first NUL.
	movlb	high(?_strlen)
	movff	strlen@a,0xFE9
	movff	strlen@a+1,0xFEA
	clrf	low(strlen@n),b
	clrf	low(strlen@n+1),b
_strlen_loop:
	movf	0xFEE,w,c		; POSTINC0
	bz	_strlen_done
	infsnz	low(strlen@n),f,b
	incf	low(strlen@n+1),f,b
	bra	_strlen_loop
_strlen_done:
	movf	low(strlen@n),w,b
	movwf	low(?_strlen),b
	movf	low(strlen@n+1),w,b
	movwf	low(?_strlen+1),b
	return
