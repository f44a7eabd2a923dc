	movf	_y,w,c
	addlw	01h
	movwf	_x,c
