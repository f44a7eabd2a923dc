; scratch: s:1
; calls: ___lltoft
; The signed word a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movlb	high(___awtoft@a)
	movf	(___awtoft@a+1)&0ffh,w,b
	movwf	(___awtoft@s)&0ffh,b
	btfss	(___awtoft@s)&0ffh,7,b
	bra	___awtoft_abs
	comf	(___awtoft@a+0)&0ffh,f,b
	comf	(___awtoft@a+1)&0ffh,f,b
	incf	(___awtoft@a+0)&0ffh,f,b
	movlw	0
	addwfc	(___awtoft@a+1)&0ffh,f,b
___awtoft_abs:
	movff	___awtoft@a+0,___lltoft@a+0
	movff	___awtoft@a+1,___lltoft@a+1
	movlb	high(___lltoft@a)
	clrf	(___lltoft@a+2)&0ffh,b
	clrf	(___lltoft@a+3)&0ffh,b
	call	___lltoft
	movff	?___lltoft+0,?___awtoft+0
	movff	?___lltoft+1,?___awtoft+1
	movff	?___lltoft+2,?___awtoft+2
	movlb	high(___awtoft@a)
	btfsc	(___awtoft@s)&0ffh,7,b
	bsf	(?___awtoft+2)&0ffh,7,b
	return
