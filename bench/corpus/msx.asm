; platform: msx
; An MSX cartridge in the style of its time: the ROM header with its init
; address, BIOS calls, an inter-slot call through RST 30h with the slot
; and address behind it, a hook patched in RAM, a table of screen modes,
; a menu whose handlers are words in a table, and messages.
CHPUT	equ 00A2h
CHGET	equ 009Fh
CHGMOD	equ 005Fh
BEEP	equ 00C0h
H_TIMI	equ 0FD9Fh
EXPTBL	equ 0FCC1h
CLIKSW	equ 0F3DBh
		org 4000h
		defm "AB"
		defw init
		defw 0, 0, 0
		defs 6, 0

init:	ld a,0C9h		; the timer hook: JP tick
		ld hl,tick
		ld (H_TIMI+1),hl
		ld a,0C3h
		ld (H_TIMI),a
		xor a
		ld (CLIKSW),a
menu:	ld hl,title
		call print
		call CHGET
		sub '1'
		jr c,menu
		cp 4
		jr nc,menu
		add a,a
		ld e,a
		ld d,0
		ld hl,actions
		add hl,de
		ld a,(hl)
		inc hl
		ld h,(hl)
		ld l,a
		ld de,menu
		push de
		jp (hl)

actions:
		defw act_mode, act_beep, act_basic, act_count

act_mode:
		ld a,(mode)
		inc a
		and 3
		ld (mode),a
		ld e,a
		ld d,0
		ld hl,modes
		add hl,de
		ld a,(hl)
		call CHGMOD
		ld hl,msg_mode
		jp print

act_beep:
		call BEEP
		ld hl,msg_beep
		jp print

act_basic:
		ld iy,(EXPTBL-1)	; the main ROM's slot
		rst 30h			; an inter-slot call into the BASIC ROM
		defb 80h
		defw 4601h
		ret

act_count:
		ld hl,(ticks)
		ld a,h
		call hex2
		ld a,l
		call hex2
		ld a,13
		call CHPUT
		ld a,10
		jp CHPUT

hex2:	push af
		rrca
		rrca
		rrca
		rrca
		call hex1
		pop af
hex1:	and 0Fh
		add a,'0'
		cp '9'+1
		jr c,hex_ok
		add a,7
hex_ok:	jp CHPUT

tick:	push hl
		ld hl,(ticks)
		inc hl
		ld (ticks),hl
		pop hl
		ret

print:	ld a,(hl)
		or a
		ret z
		call CHPUT
		inc hl
		jr print

modes:		defb 0, 1, 2, 3
title:		defm "1 Mode  2 Beep  3 BASIC  4 Time", 13, 10, 0
msg_mode:	defm "Screen mode changed", 13, 10, 0
msg_beep:	defm "Beep!", 13, 10, 0
mode		equ 0E000h
ticks		equ 0E001h
		defs 64, 0FFh
