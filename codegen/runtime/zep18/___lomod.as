; scratch: none
; calls: ___lodiv
; The remainder of the unsigned 64-bit division a / b: the quotient routine
; leaves it in its scratch, so a program that needs both holds one loop.
; By zero: the dividend.
	movff	___lomod@a+0,___lodiv@a+0
	movff	___lomod@a+1,___lodiv@a+1
	movff	___lomod@a+2,___lodiv@a+2
	movff	___lomod@a+3,___lodiv@a+3
	movff	___lomod@a+4,___lodiv@a+4
	movff	___lomod@a+5,___lodiv@a+5
	movff	___lomod@a+6,___lodiv@a+6
	movff	___lomod@a+7,___lodiv@a+7
	movff	___lomod@b+0,___lodiv@b+0
	movff	___lomod@b+1,___lodiv@b+1
	movff	___lomod@b+2,___lodiv@b+2
	movff	___lomod@b+3,___lodiv@b+3
	movff	___lomod@b+4,___lodiv@b+4
	movff	___lomod@b+5,___lodiv@b+5
	movff	___lomod@b+6,___lodiv@b+6
	movff	___lomod@b+7,___lodiv@b+7
	call	___lodiv
	movff	___lodiv@r+0,?___lomod+0
	movff	___lodiv@r+1,?___lomod+1
	movff	___lodiv@r+2,?___lomod+2
	movff	___lodiv@r+3,?___lomod+3
	movff	___lodiv@r+4,?___lomod+4
	movff	___lodiv@r+5,?___lomod+5
	movff	___lodiv@r+6,?___lomod+6
	movff	___lodiv@r+7,?___lomod+7
	return
