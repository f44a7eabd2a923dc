; scratch: none
; calls: ___ftdiv
; *a = *a / b for 24-bit floats through the pointer a; the result is returned too.
	movff	___asftdiv@a+0,0FE9h
	movff	___asftdiv@a+1,0FEAh
	movff	0FEEh,___ftdiv@a+0
	movff	0FEEh,___ftdiv@a+1
	movff	0FEFh,___ftdiv@a+2
	movff	___asftdiv@b+0,___ftdiv@b+0
	movff	___asftdiv@b+1,___ftdiv@b+1
	movff	___asftdiv@b+2,___ftdiv@b+2
	call	___ftdiv
	movff	___asftdiv@a+0,0FE9h
	movff	___asftdiv@a+1,0FEAh
	movff	?___ftdiv+0,?___asftdiv+0
	movff	?___ftdiv+0,0FEEh
	movff	?___ftdiv+1,?___asftdiv+1
	movff	?___ftdiv+1,0FEEh
	movff	?___ftdiv+2,?___asftdiv+2
	movff	?___ftdiv+2,0FEEh
	return
