; scratch: none
; calls: ___ltdiv
; The remainder of the unsigned 24-bit division a / b: the quotient routine
; leaves it in its scratch, so a program that needs both holds one loop.
; By zero: the dividend.
	movff	___ltmod@a+0,___ltdiv@a+0
	movff	___ltmod@a+1,___ltdiv@a+1
	movff	___ltmod@a+2,___ltdiv@a+2
	movff	___ltmod@b+0,___ltdiv@b+0
	movff	___ltmod@b+1,___ltdiv@b+1
	movff	___ltmod@b+2,___ltdiv@b+2
	call	___ltdiv
	movff	___ltdiv@r+0,?___ltmod+0
	movff	___ltdiv@r+1,?___ltmod+1
	movff	___ltdiv@r+2,?___ltmod+2
	return
