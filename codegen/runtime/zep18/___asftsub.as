; scratch: none
; calls: ___ftsub
; *a = *a - b for 24-bit floats through the pointer a; the result is returned too.
	movff	___asftsub@a+0,0FE9h
	movff	___asftsub@a+1,0FEAh
	movff	0FEEh,___ftsub@a+0
	movff	0FEEh,___ftsub@a+1
	movff	0FEFh,___ftsub@a+2
	movff	___asftsub@b+0,___ftsub@b+0
	movff	___asftsub@b+1,___ftsub@b+1
	movff	___asftsub@b+2,___ftsub@b+2
	call	___ftsub
	movff	___asftsub@a+0,0FE9h
	movff	___asftsub@a+1,0FEAh
	movff	?___ftsub+0,?___asftsub+0
	movff	?___ftsub+0,0FEEh
	movff	?___ftsub+1,?___asftsub+1
	movff	?___ftsub+1,0FEEh
	movff	?___ftsub+2,?___asftsub+2
	movff	?___ftsub+2,0FEEh
	return
