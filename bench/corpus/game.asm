; A game loop in the style of hand-written arcade code: a state machine
; whose states are a table of handler words, sprites and a level map as
; byte tables, a routine that prints the text behind its call, return
; addresses pushed by hand, a keyboard table of handlers, and padding.
screen	equ 0FE01h
keys	equ 0FE00h
ram	equ 0D000h
state	equ ram
lives	equ ram+1
score	equ ram+2
xpos	equ ram+4
ypos	equ ram+5
frame	equ ram+6
after	equ ram+8
		org 9000h
		jp boot
		jp main_loop
		defb 0

boot:	ld sp,0FF00h
		xor a
		ld (state),a
		ld a,3
		ld (lives),a
		ld hl,0
		ld (score),hl
		ld hl,game_over
		ld (after),hl
main_loop:
		ld hl,main_loop
		push hl
		ld a,(state)
		add a,a
		ld l,a
		ld h,0
		ld de,states
		add hl,de
		ld e,(hl)
		inc hl
		ld d,(hl)
		ex de,hl
		jp (hl)

states:	defw st_title, st_play, st_dead, st_over

st_title:
		call text
		defm 12,"SPACE RESCUE",13,10,"Press fire",0
		ld a,(keys)
		cp ' '
		ret nz
		ld a,1
		ld (state),a
		ld a,40
		ld (xpos),a
		ld a,20
		ld (ypos),a
		ret

st_play:
		ld hl,frame
		inc (hl)
		ld a,(keys)
		ld c,a
		ld hl,key_codes
		ld b,key_count
find_key:
		ld a,(hl)
		cp c
		jr z,found_key
		inc hl
		djnz find_key
		jr move_done
found_key:
		ld a,key_count
		sub b
		add a,a
		ld e,a
		ld d,0
		ld hl,key_handlers
		add hl,de
		ld a,(hl)
		inc hl
		ld h,(hl)
		ld l,a
		ld de,move_done
		push de
		jp (hl)
move_done:
		call draw
		call collide
		ret

key_left:
		ld hl,xpos
		dec (hl)
		ret
key_right:
		ld hl,xpos
		inc (hl)
		ret
key_up:	ld hl,ypos
		dec (hl)
		ret
key_down:
		ld hl,ypos
		inc (hl)
		ret
key_fire:
		ld hl,(score)
		inc hl
		ld (score),hl
		ret

draw:	ld a,(frame)
		and 3
		add a,a
		add a,a
		add a,a
		ld e,a
		ld d,0
		ld hl,sprites
		add hl,de
		ld b,8
draw_row:
		ld a,(hl)
		ld (screen),a
		inc hl
		djnz draw_row
		ret

collide:
		ld a,(ypos)
		and 7
		ld e,a
		ld d,0
		ld hl,level
		add hl,de
		ld a,(xpos)
		and (hl)
		ret z
		ld a,2
		ld (state),a
		ret

st_dead:
		call text
		defm "Ouch!",13,10,0
		ld hl,lives
		dec (hl)
		ld a,1
		jr nz,set_state
		ld a,3
set_state:
		ld (state),a
		ret

st_over:
		ld hl,(after)
		jp (hl)

game_over:
		call text
		defm "GAME OVER",13,10,0
		xor a
		ld (state),a
		ret

; Writes the zero-terminated text behind the call and returns after it.
text:	pop hl
text_next:
		ld a,(hl)
		inc hl
		or a
		jr z,text_end
		ld (screen),a
		jr text_next
text_end:
		jp (hl)

key_codes:
		defb 'o','p','q','a',' '
key_count	equ $-key_codes
key_handlers:
		defw key_left, key_right, key_up, key_down, key_fire

sprites:
		defb 18h,3Ch,7Eh,0DBh,0FFh,24h,5Ah,0A5h
		defb 18h,3Ch,7Eh,0DBh,0FFh,5Ah,81h,42h
		defb 18h,3Ch,7Eh,0DBh,0FFh,24h,5Ah,0A5h
		defb 18h,3Ch,7Eh,0DBh,0FFh,0A5h,42h,24h
level:	defb 80h,01h,0C0h,03h,0E0h,07h,0F0h,0Fh
		defs 24,0FFh
