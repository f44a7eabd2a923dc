; Switch on 2 bytes has been partitioned into a top level switch of size 1, and 2 sub-switches
; Switch size 1, requested type "auto"
; Number of cases is 2, Range of values is 1 to 2
; switch strategies available:
; Name         Instructions Cycles
; byte                   5     7 (average)
;	Chosen strategy is byte

; code of byte: size 1 offset 1, 2 cases from 1
l2:
; Switch size 1, requested type "auto"
; Number of cases is 2, Range of values is 5 to 7
; switch strategies available:
; Name         Instructions Cycles
; byte                   5     7 (average)
;	Chosen strategy is byte

; code of byte: size 1 offset 0, 2 cases from 5
l4:
; Switch size 1, requested type "auto"
; Number of cases is 1, Range of values is 3 to 3
; switch strategies available:
; Name         Instructions Cycles
; byte                   5     7 (average)
;	Chosen strategy is byte

; code of byte: size 1 offset 0, 1 cases from 3
