	psect	reset_vec,class=CODE,delta=1
	goto	start
	psect	powerup,class=CODE,delta=1
start:
	nop
	psect	init,class=CODE,delta=1
	global	_main
	goto	_main
	psect	text,class=CODE,reloc=2,delta=1
	global	_main,_count
_main:
	movlw	3
	movwf	_count,c
	return
	psect	bssCOMRAM,class=COMRAM,space=1,delta=1
_count:
	ds	2
