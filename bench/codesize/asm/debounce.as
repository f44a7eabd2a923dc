; debounce.c by hand: eight keys debounced by vertical counters, the
; press edges counted bit by bit.
	include	"codesize.inc"
	global	_pressed, _presses
	psect	smallconst,class=SMALLCONST,space=0,reloc=2,noexec
inputs:
	db	01h, 00h, 01h, 01h, 01h, 01h, 81h, 81h, 80h, 80h, 80h, 80h
	psect	bssCOMRAM,class=COMRAM,space=1,noexec
_pressed: ds	1
_presses: ds	1
cnt0:	ds	1
cnt1:	ds	1
stable:	ds	1
delta:	ds	1
i:	ds	1
	psect	text0,class=CODE,space=0,reloc=2
_main:
	movlw	low(inputs)
	movwf	TBLPTRL,c
	movlw	high(inputs)
	movwf	TBLPTRH,c
	movlw	12
	movwf	i,c
next:
	tblrd	*+
	movf	TABLAT,w,c
	xorwf	stable,w,c	; delta = raw ^ stable
	movwf	delta,c
	andwf	cnt0,f,c	; cnt0 = ~(cnt0 & delta)
	comf	cnt0,f,c
	movf	cnt0,w,c	; cnt1 = (cnt1 ^ cnt0) & delta
	xorwf	cnt1,f,c
	movf	delta,w,c
	andwf	cnt1,f,c
	andwf	cnt0,w,c	; toggle = delta & cnt0 & cnt1
	andwf	cnt1,w,c
	xorwf	stable,f,c	; stable ^= toggle
	andwf	stable,w,c	; pressed |= stable & toggle
	iorwf	_pressed,f,c
count:
	movf	_pressed,w,c	; the set bits of pressed
	bz	counted
	incf	_presses,f,c
	decf	_pressed,w,c
	andwf	_pressed,f,c
	bra	count
counted:
	decfsz	i,f,c
	bra	next
	bra	$
