; scratch: none
; calls: ___flsub
; *a = *a - b for 32-bit floats through the pointer a; the result is returned too.
	movff	___asflsub@a+0,0FE9h
	movff	___asflsub@a+1,0FEAh
	movff	0FEEh,___flsub@a+0
	movff	0FEEh,___flsub@a+1
	movff	0FEEh,___flsub@a+2
	movff	0FEFh,___flsub@a+3
	movff	___asflsub@b+0,___flsub@b+0
	movff	___asflsub@b+1,___flsub@b+1
	movff	___asflsub@b+2,___flsub@b+2
	movff	___asflsub@b+3,___flsub@b+3
	call	___flsub
	movff	___asflsub@a+0,0FE9h
	movff	___asflsub@a+1,0FEAh
	movff	?___flsub+0,?___asflsub+0
	movff	?___flsub+0,0FEEh
	movff	?___flsub+1,?___asflsub+1
	movff	?___flsub+1,0FEEh
	movff	?___flsub+2,?___asflsub+2
	movff	?___flsub+2,0FEEh
	movff	?___flsub+3,?___asflsub+3
	movff	?___flsub+3,0FEEh
	return
