; scratch: none
; calls: ___fladd
; *a = *a + b for 32-bit floats through the pointer a; the result is returned too.
	movff	___asfladd@a+0,0FE9h
	movff	___asfladd@a+1,0FEAh
	movff	0FEEh,___fladd@a+0
	movff	0FEEh,___fladd@a+1
	movff	0FEEh,___fladd@a+2
	movff	0FEFh,___fladd@a+3
	movff	___asfladd@b+0,___fladd@b+0
	movff	___asfladd@b+1,___fladd@b+1
	movff	___asfladd@b+2,___fladd@b+2
	movff	___asfladd@b+3,___fladd@b+3
	call	___fladd
	movff	___asfladd@a+0,0FE9h
	movff	___asfladd@a+1,0FEAh
	movff	?___fladd+0,?___asfladd+0
	movff	?___fladd+0,0FEEh
	movff	?___fladd+1,?___asfladd+1
	movff	?___fladd+1,0FEEh
	movff	?___fladd+2,?___asfladd+2
	movff	?___fladd+2,0FEEh
	movff	?___fladd+3,?___asfladd+3
	movff	?___fladd+3,0FEEh
	return
