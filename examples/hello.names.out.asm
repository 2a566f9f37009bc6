MODULE out


; External Call References:



; External Data References:

XREF L_0006, L_0032, L_2000, L_2100, L_2108, L_2110


ORG $C000

	INCLUDE "#stdio_def"
	INCLUDE "#director_def"
	INCLUDE "#fpp_def"
	INCLUDE "#integer_def"
	INCLUDE "#time_def"

.L_C000
				JP     L_C00A
.L_C003
				JP     print
.L_C006
				JP     calc

; C009h
				DEFB $00	; .

.L_C00A ; jumps: C000
				LD     HL,L_C0C0
				CALL   print
				LD     IX,L_2100
				LD     (IX+0),$03
				LD     B,(IX+0)
.L_C01B ; jumps: C020
				PUSH   BC
				CALL   calc
				POP    BC
				DJNZ   L_C01B
				LD     A,(L_2000)
				INC    A
				LD     (L_2000),A
				LD     IY,L_2100
				SET    3,(IY+1)
				BIT    0,(IY-2)
				CALL   NZ,L_C069
				LD     A,(IX+5)
				CP     $02
				JR     NC,L_C048
				LD     HL,L_C0C0
				CALL   print
				CALL   L_C078
.L_C048 ; jumps: C03D
				LD     HL,L_C090
				LD     A,(L_2000)
				AND    $03
				ADD    A,A
				LD     E,A
				LD     D,$00
				ADD    HL,DE
				LD     E,(HL)
				INC    HL
				LD     D,(HL)
				EX     DE,HL
				CALL   L_C060
				CALL_OZ(OS_PUR)
				CALL_OZ(OS_BYE)
.L_C060 ; calls: C059
				JP     (HL)
.print ; calls: C00D, C042; jumps: C003, C067
				LD     A,(HL)
				OR     A
				RET    Z
				CALL_OZ(OS_OUT)
				INC    HL
				JR     print
.L_C069 ; calls: C035
				CALL_OZ(GN_NLN)
				RET
.calc ; calls: C01C; jumps: C006
				FPP(FP_ADD)
				FPP(FP_MUL)
				LD     BC,$0032
				CALL_OZ(OS_DLY)
				RET
.L_C078 ; calls: C045
				LD     HL,($C0BE)
				LD     DE,$2110
				LD     BC,$0006
				LDIR
				LD     ($2108),DE
				LD     A,(IX+1)
				NEG
				LD     (IY+3),A
				RET

.L_C090 ; Data reference; data: C048
				DEFW L_C098
				DEFW L_C09F
				DEFW L_C0A9
				DEFW L_C0B7
.L_C098 ; data: C090
				LD     HL,L_C0C0
				CALL_OZ(GN_SOP)
				RET
.L_C09F ; data: C092
				LD     HL,(L_2000)
				LD     DE,L_2100
				CALL_OZ(GN_PDN)
				RET
.L_C0A9 ; data: C094
				LD     HL,L_C0D6
				CALL_OZ(DC_NAM)
				LD     C,$04
.L_C0B1 ; jumps: C0B4
				CALL_OZ(OS_TIN)
				DEC    C
				JR     NZ,L_C0B1
				RET
.L_C0B7 ; data: C096
				XOR    A
				CALL_OZ(OS_EXIT)
				RET

.L_C0BC ; Data reference
				DEFW L_C0C0
.L_C0BE ; Data reference; data: C078
				DEFW L_C0D6

.L_C0C0 ; data: C00A, C03F, C098, C0BC
				DEFM "Hello from the Z88!" & $0D & $0A & $00


.L_C0D6 ; data: C0A9, C0BE
				DEFM "Hello" & $00

