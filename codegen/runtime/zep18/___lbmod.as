; scratch: none
; calls: ___lbdiv
; The remainder of the unsigned byte division a / b: the quotient routine
; leaves it in its scratch, so a program that needs both holds one loop.
; By zero: the dividend.
	movff	___lbmod@b,___lbdiv@b
	call	___lbdiv
	movlb	high(?___lbdiv)
	movf	low(___lbdiv@r),w,b
	return
