; scratch: none
; calls: ___fldiv
; *a = *a / b for 32-bit floats through the pointer a; the result is returned too.
	movff	___asfldiv@a+0,0FE9h
	movff	___asfldiv@a+1,0FEAh
	movff	0FEEh,___fldiv@a+0
	movff	0FEEh,___fldiv@a+1
	movff	0FEEh,___fldiv@a+2
	movff	0FEFh,___fldiv@a+3
	movff	___asfldiv@b+0,___fldiv@b+0
	movff	___asfldiv@b+1,___fldiv@b+1
	movff	___asfldiv@b+2,___fldiv@b+2
	movff	___asfldiv@b+3,___fldiv@b+3
	call	___fldiv
	movff	___asfldiv@a+0,0FE9h
	movff	___asfldiv@a+1,0FEAh
	movff	?___fldiv+0,?___asfldiv+0
	movff	?___fldiv+0,0FEEh
	movff	?___fldiv+1,?___asfldiv+1
	movff	?___fldiv+1,0FEEh
	movff	?___fldiv+2,?___asfldiv+2
	movff	?___fldiv+2,0FEEh
	movff	?___fldiv+3,?___asfldiv+3
	movff	?___fldiv+3,0FEEh
	return
