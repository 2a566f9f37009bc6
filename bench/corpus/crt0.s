; The start of every C program of the corpus: a Z88-style vector of jumps
; at the origin, the stack, the initialised data, then main.
	.module crt0
	.globl _main
	.globl s__INITIALIZER
	.globl s__INITIALIZED
	.globl l__INITIALIZER
	.area _HEADER (ABS)
	.org 0x4000
	jp init
	jp _main
	jp _leave
	.db 0
init:
	ld sp, #0xFF00
	call gsinit
	call _main
_leave:
	halt
	jr _leave
	.area _HOME
	.area _CODE
	.area _INITIALIZER
	.area _GSINIT
	.area _GSFINAL
	.area _DATA
	.area _INITIALIZED
	.area _BSS
	.area _HEAP
	.area _GSINIT
gsinit:
	ld bc, #l__INITIALIZER
	ld a, b
	or a, c
	jr z, gsinit_done
	ld de, #s__INITIALIZED
	ld hl, #s__INITIALIZER
	ldir
gsinit_done:
	.area _GSFINAL
	ret
