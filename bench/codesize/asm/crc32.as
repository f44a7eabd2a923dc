; crc32.c by hand: reflected CRC-32 (0xEDB88320) of "The quick brown fox"
; without a table, the CRC kept in result itself.
	include	"codesize.inc"
	global	_result
	psect	smallconst,class=SMALLCONST,space=0,reloc=2,noexec
text:
	db	'T','h','e',' ','q','u','i','c','k',' ','b','r','o','w','n',' ','f','o','x',0
	psect	bssCOMRAM,class=COMRAM,space=1,noexec
_result: ds	4
cnt:	ds	1
nbit:	ds	1
	psect	text0,class=CODE,space=0,reloc=2
_main:
	movlw	low(text)
	movwf	TBLPTRL,c
	movlw	high(text)
	movwf	TBLPTRH,c
	setf	_result,c
	setf	_result+1,c
	setf	_result+2,c
	setf	_result+3,c
	movlw	19
	movwf	cnt,c
next:
	tblrd	*+
	movf	TABLAT,w,c
	xorwf	_result,f,c
	movlw	8
	movwf	nbit,c
shift:
	bcf	STATUS,0,c
	rrcf	_result+3,f,c
	rrcf	_result+2,f,c
	rrcf	_result+1,f,c
	rrcf	_result,f,c	; the bit shifted out in carry
	bnc	noxor
	movlw	20h
	xorwf	_result,f,c
	movlw	83h
	xorwf	_result+1,f,c
	movlw	0B8h
	xorwf	_result+2,f,c
	movlw	0EDh
	xorwf	_result+3,f,c
noxor:
	decfsz	nbit,f,c
	bra	shift
	decfsz	cnt,f,c
	bra	next
	comf	_result,f,c
	comf	_result+1,f,c
	comf	_result+2,f,c
	comf	_result+3,f,c
	bra	$
