; scratch: none
; calls: ___ftadd
; *a = *a + b for 24-bit floats through the pointer a; the result is returned too.
	movff	___asftadd@a+0,0FE9h
	movff	___asftadd@a+1,0FEAh
	movff	0FEEh,___ftadd@a+0
	movff	0FEEh,___ftadd@a+1
	movff	0FEFh,___ftadd@a+2
	movff	___asftadd@b+0,___ftadd@b+0
	movff	___asftadd@b+1,___ftadd@b+1
	movff	___asftadd@b+2,___ftadd@b+2
	call	___ftadd
	movff	___asftadd@a+0,0FE9h
	movff	___asftadd@a+1,0FEAh
	movff	?___ftadd+0,?___asftadd+0
	movff	?___ftadd+0,0FEEh
	movff	?___ftadd+1,?___asftadd+1
	movff	?___ftadd+1,0FEEh
	movff	?___ftadd+2,?___asftadd+2
	movff	?___ftadd+2,0FEEh
	return
