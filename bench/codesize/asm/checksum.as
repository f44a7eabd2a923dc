; checksum.c by hand: Fletcher-16 over the 16-byte frame and the two's
; complement sum of its first 8 bytes. The frame is never written, so it
; stays in program memory.
	include	"codesize.inc"
	global	_fletcher, _sum
	psect	smallconst,class=SMALLCONST,space=0,reloc=2,noexec
frame:
	db	02h, 10h, 7Fh, 33h, 40h, 55h, 0AAh, 01h, 0, 0, 0, 0, 0, 0, 0, 0
	psect	bssCOMRAM,class=COMRAM,space=1,noexec
_fletcher: ds	2
_sum:	ds	1
sa:	ds	1
sb:	ds	1
cnt:	ds	1
	psect	text0,class=CODE,space=0,reloc=2
_main:
	movlw	low(frame)
	movwf	TBLPTRL,c
	movlw	high(frame)
	movwf	TBLPTRH,c
	clrf	sa,c
	clrf	sb,c
	movlw	16
	movwf	cnt,c
fnext:
	tblrd	*+
	movf	TABLAT,w,c
	addwf	sa,f,c		; a = (a + x) % 255: a carry out adds 1,
	btfsc	STATUS,0,c
	incf	sa,f,c
	incf	sa,w,c		; and 255 is 0
	btfsc	STATUS,2,c
	clrf	sa,c
	movf	sa,w,c		; b = (b + a) % 255 likewise
	addwf	sb,f,c
	btfsc	STATUS,0,c
	incf	sb,f,c
	incf	sb,w,c
	btfsc	STATUS,2,c
	clrf	sb,c
	decfsz	cnt,f,c
	bra	fnext
	movff	sa,_fletcher
	movff	sb,_fletcher+1
	movlw	low(frame)
	movwf	TBLPTRL,c
	movlw	high(frame)
	movwf	TBLPTRH,c
	clrf	_sum,c
	movlw	8
	movwf	cnt,c
snext:
	tblrd	*+
	movf	TABLAT,w,c
	addwf	_sum,f,c
	decfsz	cnt,f,c
	bra	snext
	negf	_sum,c
	bra	$
