; scratch: none
; calls: ___flmul
; *a = *a * b for 32-bit floats through the pointer a; the result is returned too.
	movff	___asflmul@a+0,0FE9h
	movff	___asflmul@a+1,0FEAh
	movff	0FEEh,___flmul@a+0
	movff	0FEEh,___flmul@a+1
	movff	0FEEh,___flmul@a+2
	movff	0FEFh,___flmul@a+3
	movff	___asflmul@b+0,___flmul@b+0
	movff	___asflmul@b+1,___flmul@b+1
	movff	___asflmul@b+2,___flmul@b+2
	movff	___asflmul@b+3,___flmul@b+3
	call	___flmul
	movff	___asflmul@a+0,0FE9h
	movff	___asflmul@a+1,0FEAh
	movff	?___flmul+0,?___asflmul+0
	movff	?___flmul+0,0FEEh
	movff	?___flmul+1,?___asflmul+1
	movff	?___flmul+1,0FEEh
	movff	?___flmul+2,?___asflmul+2
	movff	?___flmul+2,0FEEh
	movff	?___flmul+3,?___asflmul+3
	movff	?___flmul+3,0FEEh
	return
