; scratch: s:1
; calls: ___lltoft
; The signed word a as a 24-bit float, rounded to nearest, halves away
; from zero.
	movlb	high(?___awtoft)
	movf	low(___awtoft@a+1),w,b
	movwf	low(___awtoft@s),b
	btfss	low(___awtoft@s),7,b
	bra	___awtoft_abs
	comf	low(___awtoft@a+0),f,b
	comf	low(___awtoft@a+1),f,b
	incf	low(___awtoft@a+0),f,b
	movlw	0
	addwfc	low(___awtoft@a+1),f,b
___awtoft_abs:
	movff	___awtoft@a+0,___lltoft@a+0
	movff	___awtoft@a+1,___lltoft@a+1
	movlb	high(?___lltoft)
	clrf	low(___lltoft@a+2),b
	clrf	low(___lltoft@a+3),b
	call	___lltoft
	movff	?___lltoft+0,?___awtoft+0
	movff	?___lltoft+1,?___awtoft+1
	movff	?___lltoft+2,?___awtoft+2
	movlb	high(?___awtoft)
	btfsc	low(___awtoft@s),7,b
	bsf	low(?___awtoft+2),7,b
	return
