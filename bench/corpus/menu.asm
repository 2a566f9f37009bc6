; A menu-driven application in the Z88 style: a vector of jumps at the
; origin, a print routine that takes its text from behind the call, key
; handlers in a table of words entered by JP (HL), messages in a table.
screen	equ 0FE01h
keys	equ 0FE00h
vars	equ 0C000h
choice	equ vars
count	equ vars+1
hook	equ vars+2
		org 8000h
start:	jp init
		jp restart
		jp leave
		defb 0

init:	ld sp,0FF00h
		ld hl,on_tick
		ld (hook),hl
restart:
		call print
		defm "Main menu",13,10,0
		call print
		defm "1 Open  2 Save  3 List  4 Sort  5 Quit",13,10,0
		xor a
		ld (count),a
loop:	ld a,(keys)
		sub '1'
		jr c,loop
		cp 5
		jr nc,bad_key
		ld (choice),a
		add a,a
		ld e,a
		ld d,0
		ld hl,handlers
		add hl,de
		ld a,(hl)
		inc hl
		ld h,(hl)
		ld l,a
		jp (hl)

bad_key:
		call print
		defm "No such choice",13,10,0
		jr loop

handlers:
		defw do_open, do_save, do_list, do_sort, leave

do_open:
		call print
		defm "Opening",0
		ld b,3
open_dot:
		ld a,'.'
		call put_char
		djnz open_dot
		call new_line
		ld a,1
		call message
		jp restart

do_save:
		call print
		defm "Saving...",13,10,0
		call tick
		ld a,2
		call message
		jp restart

do_list:
		ld b,4
		ld c,0
list_next:
		ld a,c
		call message
		inc c
		djnz list_next
		jp restart

do_sort:
		ld hl,numbers
		ld b,numbers_end-numbers-1
sort_outer:
		push bc
		push hl
sort_inner:
		ld a,(hl)
		inc hl
		cp (hl)
		jr c,sort_keep
		ld c,(hl)
		ld (hl),a
		dec hl
		ld (hl),c
		inc hl
sort_keep:
		djnz sort_inner
		pop hl
		pop bc
		djnz sort_outer
		call print
		defm "Sorted",13,10,0
		jp restart

leave:	call print
		defm "Goodbye",13,10,0
		halt
		jr leave

; Calls the routine whose address is in hook, once per key.
tick:	ld hl,(hook)
		jp (hl)

on_tick:
		ld a,(count)
		inc a
		ld (count),a
		ret

; Writes message A of the table.
message:
		add a,a
		ld e,a
		ld d,0
		ld hl,messages
		add hl,de
		ld e,(hl)
		inc hl
		ld d,(hl)
		ex de,hl
		call put_text
		jp new_line

; Writes the zero-terminated text that follows the call, then returns to
; the byte after its end.
print:	ex (sp),hl
		call put_text
		inc hl
		ex (sp),hl
		ret

; Writes the text at HL up to its zero; HL is left on the zero.
put_text:
		ld a,(hl)
		or a
		ret z
		call put_char
		inc hl
		jr put_text

new_line:
		ld a,13
		call put_char
		ld a,10
put_char:
		ld (screen),a
		ret

messages:
		defw msg_ready, msg_opened, msg_saved, msg_empty
msg_ready:	defm "Ready",0
msg_opened:	defm "File opened",0
msg_saved:	defm "File saved",0
msg_empty:	defm "Nothing to list",0

numbers:	defb 9, 3, 7, 1, 8, 2, 6, 4, 5, 0
numbers_end:
		defs 32,0
