; crc8.c by hand: CRC-8 (polynomial 0x07) of "123456789", bit by bit.
	include	"codesize.inc"
	global	_result
	psect	smallconst,class=SMALLCONST,space=0,reloc=2,noexec
message:
	db	'1','2','3','4','5','6','7','8','9',0
	psect	bssCOMRAM,class=COMRAM,space=1,noexec
_result: ds	1
crc:	ds	1
cnt:	ds	1
nbit:	ds	1
	psect	text0,class=CODE,space=0,reloc=2
_main:
	movlw	low(message)
	movwf	TBLPTRL,c
	movlw	high(message)
	movwf	TBLPTRH,c
	movlw	9
	movwf	cnt,c
	clrf	crc,c
next:
	tblrd	*+
	movf	TABLAT,w,c
	xorwf	crc,f,c
	movlw	8
	movwf	nbit,c
shift:
	bcf	STATUS,0,c
	rlcf	crc,f,c		; the top bit into carry
	movlw	7
	btfsc	STATUS,0,c
	xorwf	crc,f,c
	decfsz	nbit,f,c
	bra	shift
	decfsz	cnt,f,c
	bra	next
	movff	crc,_result
	bra	$
