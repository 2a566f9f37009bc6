; hello: a small Cambridge Z88 application, Corvane's bundled example.
;
; Rebuild the binary with the Debian assembler pasmo:
;     pasmo examples/hello.asm examples/hello.bin
; Load it in Corvane at origin C000.

OS_BYE  EQU $21                 ; RST 20h codes of one byte
OS_OUT  EQU $27
OS_PUR  EQU $33
OS_TIN  EQU $2D
OS_2    EQU $06                 ; prefix of the two-byte OS_ calls
OS_DLY  EQU $D6
OS_EXIT EQU $F6
GN_PRE  EQU $09                 ; prefix of the GN_ calls
GN_SOP  EQU $3A
GN_NLN  EQU $2E
GN_PDN  EQU $12
DC_PRE  EQU $0C                 ; prefix of the DC_ calls
DC_NAM  EQU $0C
FP_ADD  EQU $42                 ; RST 18h codes
FP_MUL  EQU $3F

workspace EQU $2100             ; RAM outside the application
counter   EQU $2000

        ORG $C000

; The entry vector: one JP per entry point.
entry:  JP main
        JP print
        JP calc
        DEFB 0                  ; end of the vector

main:   LD HL,greeting
        CALL print
        LD IX,workspace
        LD (IX+0),3
        LD B,(IX+0)
loop:   PUSH BC
        CALL calc
        POP BC
        DJNZ loop
        LD A,(counter)
        INC A
        LD (counter),A
        LD IY,workspace
        SET 3,(IY+1)
        BIT 0,(IY-2)
        CALL NZ,newline
        LD A,(IX+5)
        CP 2
        JR NC,dispatch
        LD HL,greeting
        CALL print
        CALL copyname
dispatch:
        LD HL,handlers
        LD A,(counter)
        AND 3
        ADD A,A
        LD E,A
        LD D,0
        ADD HL,DE
        LD E,(HL)
        INC HL
        LD D,(HL)
        EX DE,HL
        CALL jumphl
        RST $20
        DEFB OS_PUR
        RST $20
        DEFB OS_BYE

jumphl: JP (HL)

; Writes the zero-terminated text at HL.
print:  LD A,(HL)
        OR A
        RET Z
        RST $20
        DEFB OS_OUT
        INC HL
        JR print

newline:
        RST $20
        DEFB GN_PRE,GN_NLN
        RET

calc:   RST $18
        DEFB FP_ADD
        RST $18
        DEFB FP_MUL
        LD BC,$0032
        RST $20
        DEFB OS_2,OS_DLY
        RET

; Copies the application name into the workspace.
copyname:
        LD HL,(texts+2)
        LD DE,workspace+16
        LD BC,6
        LDIR
        LD (workspace+8),DE
        LD A,(IX+1)
        NEG
        LD (IY+3),A
        RET

; The handlers that dispatch chooses from; reached only through the table.
handlers:
        DEFW hello, number, names, leave

hello:  LD HL,greeting
        RST $20
        DEFB GN_PRE,GN_SOP
        RET

number: LD HL,(counter)
        LD DE,workspace
        RST $20
        DEFB GN_PRE,GN_PDN
        RET

names:  LD HL,appname
        RST $20
        DEFB DC_PRE,DC_NAM
        LD C,4
wait:   RST $20
        DEFB OS_TIN
        DEC C
        JR NZ,wait
        RET

leave:  XOR A
        RST $20
        DEFB OS_2,OS_EXIT
        RET

; The texts of the application, by number.
texts:  DEFW greeting, appname

greeting:
        DEFM "Hello from the Z88!"
        DEFB $0D,$0A,0
appname:
        DEFM "Hello"
        DEFB 0
