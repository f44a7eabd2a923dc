; scratch: none
; calls: ___lwdiv
; The remainder of the unsigned word division a / b: the quotient routine
; leaves it in its scratch, so a program that needs both holds one loop.
; By zero: the dividend.
	movff	___lwmod@a+0,___lwdiv@a+0
	movff	___lwmod@a+1,___lwdiv@a+1
	movff	___lwmod@b+0,___lwdiv@b+0
	movff	___lwmod@b+1,___lwdiv@b+1
	call	___lwdiv
	movff	___lwdiv@r+0,?___lwmod+0
	movff	___lwdiv@r+1,?___lwmod+1
	return
