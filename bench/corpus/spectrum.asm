; platform: spectrum
; A ZX Spectrum utility in the style of its time: text printed through
; RST 10h, errors reported by RST 08h and the error code behind it, a
; command table of keys and routines, messages that end in a byte with bit
; 7 set, a hook in a system variable, and a table of attributes.
ERR_NR	equ 5C3Ah
KSTATE	equ 5C00h
LAST_K	equ 5C08h
ATTR_P	equ 5C8Dh
UDG	equ 5C7Bh
mode	equ 0F000h
		org 8000h
		jp start
		jp restart

start:	ld hl,udg_data		; the user graphics
		ld (UDG),hl
		ld hl,on_frame		; a hook the frame routine calls
		ld (hook),hl
restart:
		ld hl,title
		call print7
wait:	call get_key
		ld hl,commands
		ld b,command_count
scan:	cp (hl)
		inc hl
		jr z,found
		inc hl
		inc hl
		djnz scan
		rst 08h			; report: invalid key
		defb 0Bh
found:	ld e,(hl)
		inc hl
		ld d,(hl)
		ex de,hl
		ld de,wait
		push de
		jp (hl)

get_key:
		ld hl,LAST_K
		xor a
		ld (hl),a
key_wait:
		ld a,(hl)
		or a
		jr z,key_wait
		ret

; Prints the text at HL; its last character has bit 7 set.
print7:	ld a,(hl)
		and 7Fh
		rst 10h
		bit 7,(hl)
		inc hl
		jr z,print7
		ret

cmd_colour:
		ld a,(mode)
		inc a
		and 7
		ld (mode),a
		ld e,a
		ld d,0
		ld hl,attributes
		add hl,de
		ld a,(hl)
		ld (ATTR_P),a
		ld hl,msg_colour
		jp print7

cmd_border:
		ld a,(mode)
		and 7
		out (0FEh),a
		ld hl,msg_border
		jp print7

cmd_beep:
		ld b,200
beep_loop:
		ld a,10h
		out (0FEh),a
		call delay
		xor a
		out (0FEh),a
		call delay
		djnz beep_loop
		ret

delay:	push bc
		ld b,20
delay_loop:
		djnz delay_loop
		pop bc
		ret

cmd_frame:
		ld hl,(hook)
		jp (hl)

on_frame:
		ld hl,msg_frame
		call print7
		ret

cmd_quit:
		pop hl			; drop the return to wait
		ld hl,msg_bye
		call print7
		rst 08h			; report: OK
		defb 0FFh

hook:	defw 0

commands:
		defb 'c'
		defw cmd_colour
		defb 'b'
		defw cmd_border
		defb 'p'
		defw cmd_beep
		defb 'f'
		defw cmd_frame
		defb 'q'
		defw cmd_quit
command_count	equ ($-commands)/3

title:		defm "SPECTRUM TOOL", 13, "c b p f q", 13+80h
msg_colour:	defm "Colour change", 13+80h
msg_border:	defm "Border chang", 'e'+80h
msg_frame:	defm "Frame hoo", 'k'+80h
msg_bye:	defm "Goodby", 'e'+80h
attributes:	defb 38h, 39h, 3Ah, 3Bh, 3Ch, 3Dh, 3Eh, 07h
udg_data:	defb 00h, 3Ch, 42h, 42h, 7Eh, 42h, 42h, 00h
		defb 00h, 7Ch, 42h, 7Ch, 42h, 42h, 7Ch, 00h
		defs 16, 0
