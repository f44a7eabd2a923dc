; scratch: none
; calls: ___ftmul
; *a = *a * b for 24-bit floats through the pointer a; the result is returned too.
	movff	___asftmul@a+0,0FE9h
	movff	___asftmul@a+1,0FEAh
	movff	0FEEh,___ftmul@a+0
	movff	0FEEh,___ftmul@a+1
	movff	0FEFh,___ftmul@a+2
	movff	___asftmul@b+0,___ftmul@b+0
	movff	___asftmul@b+1,___ftmul@b+1
	movff	___asftmul@b+2,___ftmul@b+2
	call	___ftmul
	movff	___asftmul@a+0,0FE9h
	movff	___asftmul@a+1,0FEAh
	movff	?___ftmul+0,?___asftmul+0
	movff	?___ftmul+0,0FEEh
	movff	?___ftmul+1,?___asftmul+1
	movff	?___ftmul+1,0FEEh
	movff	?___ftmul+2,?___asftmul+2
	movff	?___ftmul+2,0FEEh
	return
