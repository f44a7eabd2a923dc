; scratch: none
; calls: ___lwdiv
; The remainder of the unsigned word division a / b: the quotient routine
; leaves it in its scratch, so a program that needs both holds one loop.
; By zero: the dividend.
	movff	___lwmod@a,___lwdiv@a
	movff	___lwmod@a+1,___lwdiv@a+1
	movff	___lwmod@b,___lwdiv@b
	movff	___lwmod@b+1,___lwdiv@b+1
	call	___lwdiv
	movff	___lwdiv@r,?___lwmod
	movff	___lwdiv@r+1,?___lwmod+1
	return
