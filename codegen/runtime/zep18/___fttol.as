; scratch: none
; calls: ___fltol
; a to a signed long, truncated toward zero, through its exact 32-bit form.
	movlb	high(?___fltol)
	clrf	low(___fltol@a+0),b
	movff	___fttol@a+0,___fltol@a+1
	movff	___fttol@a+1,___fltol@a+2
	movff	___fttol@a+2,___fltol@a+3
	call	___fltol
	movff	?___fltol+0,?___fttol+0
	movff	?___fltol+1,?___fttol+1
	movff	?___fltol+2,?___fttol+2
	movff	?___fltol+3,?___fttol+3
	return
