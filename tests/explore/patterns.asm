; A program for the tests of E)xplore: each way that code hides from a
; parse of its entry points, once.
screen	equ 0FE01h
keys	equ 0FE00h
hook	equ 0C000h
		org 8000h
start:	jp init
		jp again
		defb 0

init:	ld sp,0FF00h
		ld hl,on_tick		; a code address kept as a hook
		ld (hook),hl
again:	call print
		defm "Press a key",0
		ld a,(keys)
		cp 4
		jr nc,by_jump
		add a,a
		ld e,a
		ld d,0
		ld hl,handlers		; a table of handler words
		add hl,de
		ld a,(hl)
		inc hl
		ld h,(hl)
		ld l,a
		jp (hl)

by_jump:
		sub 4
		and 3
		ld c,a
		ld b,0
		ld hl,jumps		; a table of JP instructions
		add hl,bc
		add hl,bc
		add hl,bc
		jp (hl)

jumps:	jp jump_a
		jp jump_b
		jp jump_c
		jp jump_d

handlers:
		defw hand_a, hand_b, hand_c, hand_d

hand_a:	ld a,1
		jr show
hand_b:	ld a,2
		jr show
hand_c:	ld a,3
		jr show
hand_d:	ld a,4
show:	add a,a
		ld e,a
		ld d,0
		ld hl,texts		; a table of string addresses
		add hl,de
		ld e,(hl)
		inc hl
		ld d,(hl)
		ex de,hl
		call put_text
		jp again

jump_a:	ld hl,bits		; a byte table next to code
		jr tick
jump_b:	ld hl,bits+1
		jr tick
jump_c:	ld hl,bits+2
		jr tick
jump_d:	ld hl,bits+3
tick:	ld a,(hl)
		ld (screen),a
		ld hl,(hook)
		jp (hl)

on_tick:
		ld a,'.'
		ld (screen),a
		jp again

; Writes the zero-terminated text behind the call, and returns after it.
print:	ex (sp),hl
		call put_text
		inc hl
		ex (sp),hl
		ret

put_text:
		ld a,(hl)
		or a
		ret z
		ld (screen),a
		inc hl
		jr put_text

bits:	defb 01h, 02h, 04h, 08h, 10h, 20h, 40h, 80h
texts:	defw text_a, text_b, text_c, text_d
text_a:	defm "First choice",0
text_b:	defm "Second choice",0
text_c:	defm "Third choice",0
text_d:	defm "Fourth choice",0
