; scratch: none
; calls: ___fladd
; a - b as a + (-b).
	movff	___flsub@a+0,___fladd@a+0
	movff	___flsub@a+1,___fladd@a+1
	movff	___flsub@a+2,___fladd@a+2
	movff	___flsub@a+3,___fladd@a+3
	movff	___flsub@b+0,___fladd@b+0
	movff	___flsub@b+1,___fladd@b+1
	movff	___flsub@b+2,___fladd@b+2
	movff	___flsub@b+3,___fladd@b+3
	movlb	high(?___fladd)
	btg	low(___fladd@b+3),7,b
	call	___fladd
	movff	?___fladd+0,?___flsub+0
	movff	?___fladd+1,?___flsub+1
	movff	?___fladd+2,?___flsub+2
	movff	?___fladd+3,?___flsub+3
	return
