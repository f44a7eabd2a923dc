; scratch: none
; calls: ___lldiv
; The remainder of the unsigned long division a / b: the quotient routine
; leaves it in its scratch, so a program that needs both holds one loop.
; By zero: the dividend.
	movff	___llmod@a+0,___lldiv@a+0
	movff	___llmod@a+1,___lldiv@a+1
	movff	___llmod@a+2,___lldiv@a+2
	movff	___llmod@a+3,___lldiv@a+3
	movff	___llmod@b+0,___lldiv@b+0
	movff	___llmod@b+1,___lldiv@b+1
	movff	___llmod@b+2,___lldiv@b+2
	movff	___llmod@b+3,___lldiv@b+3
	call	___lldiv
	movff	___lldiv@r+0,?___llmod+0
	movff	___lldiv@r+1,?___llmod+1
	movff	___lldiv@r+2,?___llmod+2
	movff	___lldiv@r+3,?___llmod+3
	return
