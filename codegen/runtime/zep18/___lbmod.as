; scratch: none
; calls: ___lbdiv
; The remainder of the unsigned byte division a / b: the quotient routine
; leaves it in its scratch, so a program that needs both holds one loop.
; The dividend arrives in W and goes on in W. By zero: the dividend.
	movff	___lbmod@b,___lbdiv@b
	call	___lbdiv
	movff	___lbdiv@r,0xFE8
	return
