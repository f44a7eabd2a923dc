; scratch: none
; calls: ___ftadd
; a - b as a + (-b).
	movff	___ftsub@a+0,___ftadd@a+0
	movff	___ftsub@a+1,___ftadd@a+1
	movff	___ftsub@a+2,___ftadd@a+2
	movff	___ftsub@b+0,___ftadd@b+0
	movff	___ftsub@b+1,___ftadd@b+1
	movff	___ftsub@b+2,___ftadd@b+2
	movlb	high(?___ftadd)
	btg	low(___ftadd@b+2),7,b
	call	___ftadd
	movff	?___ftadd+0,?___ftsub+0
	movff	?___ftadd+1,?___ftsub+1
	movff	?___ftadd+2,?___ftsub+2
	return
