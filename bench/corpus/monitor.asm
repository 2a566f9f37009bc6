; A machine-code monitor: commands dispatched through a table of JP
; instructions entered by JP (HL), hexadecimal output through a digit table,
; a hook for the break key set at start, strings that end in a byte with
; bit 7 set, and a buffer filled with spaces.
screen	equ 0FE01h
keys	equ 0FE00h
ram	equ 0C000h
address	equ ram
brkhook	equ ram+2
line	equ ram+4
		org 6000h
entry:	jp cold
		jp warm
		defb 0, 0

cold:	ld sp,0FF00h
		ld hl,on_break
		ld (brkhook),hl
		ld hl,0
		ld (address),hl
warm:	ld hl,banner
		call put_str7
command:
		ld hl,prompt
		call put_str7
		call get_key
		cp 'a'
		jr c,command
		cp 'h'
		jr nc,unknown
		sub 'a'
		ld c,a
		ld b,0
		ld hl,jump_table
		add hl,bc
		add hl,bc
		add hl,bc
		jp (hl)

jump_table:
		jp cmd_address
		jp cmd_break
		jp cmd_copy
		jp cmd_dump
		jp cmd_exec
		jp cmd_fill
		jp cmd_go

unknown:
		ld hl,what
		call put_str7
		jr command

cmd_address:
		call get_hex4
		ld (address),hl
		jr command

cmd_break:
		ld hl,(brkhook)
		call call_hl
		jr command

call_hl:
		jp (hl)

on_break:
		ld hl,broken
		jp put_str7

cmd_copy:
		call get_hex4
		ex de,hl
		ld hl,(address)
		ld bc,16
		ldir
		jp command

cmd_dump:
		ld hl,(address)
		ld b,8
dump_row:
		push bc
		call put_hex4
		ld a,':'
		call put_char
		ld b,8
dump_byte:
		ld a,' '
		call put_char
		ld a,(hl)
		call put_hex2
		inc hl
		djnz dump_byte
		call crlf
		pop bc
		djnz dump_row
		ld (address),hl
		jp command

cmd_exec:
		ld hl,command
		push hl
		ld hl,(address)
		jp (hl)

cmd_fill:
		call get_hex2
		ld hl,(address)
		ld (hl),a
		ld d,h
		ld e,l
		inc de
		ld bc,255
		ldir
		jp command

cmd_go:
		ld hl,(address)
		ld de,command
		push de
		push hl
		ret

; A byte as two hexadecimal digits.
put_hex4:
		ld a,h
		call put_hex2
		ld a,l
put_hex2:
		push af
		rrca
		rrca
		rrca
		rrca
		call put_digit
		pop af
put_digit:
		and 0Fh
		push hl
		ld hl,digits
		add a,l
		ld l,a
		jr nc,digit_ok
		inc h
digit_ok:
		ld a,(hl)
		pop hl
		jp put_char

get_hex4:
		call get_hex2
		ld h,a
		call get_hex2
		ld l,a
		ret

get_hex2:
		call get_nibble
		add a,a
		add a,a
		add a,a
		add a,a
		ld c,a
		call get_nibble
		or c
		ret

get_nibble:
		call get_key
		sub '0'
		cp 10
		ret c
		sub 'a'-'0'-10
		and 0Fh
		ret

get_key:
		ld a,(keys)
		or a
		jr z,get_key
		ret

crlf:	ld a,13
		call put_char
		ld a,10
put_char:
		ld (screen),a
		ret

; Writes the text at HL; its last character has bit 7 set.
put_str7:
		ld a,(hl)
		and 7Fh
		call put_char
		bit 7,(hl)
		inc hl
		jr z,put_str7
		ret

digits:	defm "0123456789ABCDEF"
banner:	defm "Monitor 2.0", 13, 10+80h
prompt:	defm "Command", '>'+80h
what:	defm "What?", 13, 10+80h
broken:	defm "Break", 13, 10+80h
masks:	defb 01h, 02h, 04h, 08h, 10h, 20h, 40h, 80h
buffer:	defs 40,' '
