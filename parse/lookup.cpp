// The flow parser's classification tables, one row per opcode byte.
#include "parse/lookup.h"

// The classification tables agree row for row with the page tables of the
// instruction decoder; a test holds them against each other. The index
// tables name the IX forms; after FDh the same rows select the IY forms.

const std::int8_t mainlookup[256] = {
    /* 00 */ 0,     // NOP
    /* 01 */ 2,     // LD BC,nn
    /* 02 */ 0,     // LD (BC),A
    /* 03 */ 0,     // INC BC
    /* 04 */ 0,     // INC B
    /* 05 */ 0,     // DEC B
    /* 06 */ 1,     // LD B,n
    /* 07 */ 0,     // RLCA
    /* 08 */ 0,     // EX AF,AF'
    /* 09 */ 0,     // ADD HL,BC
    /* 0A */ 0,     // LD A,(BC)
    /* 0B */ 0,     // DEC BC
    /* 0C */ 0,     // INC C
    /* 0D */ 0,     // DEC C
    /* 0E */ 1,     // LD C,n
    /* 0F */ 0,     // RRCA
    /* 10 */ 1,     // DJNZ e
    /* 11 */ 2,     // LD DE,nn
    /* 12 */ 0,     // LD (DE),A
    /* 13 */ 0,     // INC DE
    /* 14 */ 0,     // INC D
    /* 15 */ 0,     // DEC D
    /* 16 */ 1,     // LD D,n
    /* 17 */ 0,     // RLA
    /* 18 */ 1,     // JR e
    /* 19 */ 0,     // ADD HL,DE
    /* 1A */ 0,     // LD A,(DE)
    /* 1B */ 0,     // DEC DE
    /* 1C */ 0,     // INC E
    /* 1D */ 0,     // DEC E
    /* 1E */ 1,     // LD E,n
    /* 1F */ 0,     // RRA
    /* 20 */ 1,     // JR NZ,e
    /* 21 */ 2,     // LD HL,nn
    /* 22 */ 2,     // LD (nn),HL
    /* 23 */ 0,     // INC HL
    /* 24 */ 0,     // INC H
    /* 25 */ 0,     // DEC H
    /* 26 */ 1,     // LD H,n
    /* 27 */ 0,     // DAA
    /* 28 */ 1,     // JR Z,e
    /* 29 */ 0,     // ADD HL,HL
    /* 2A */ 2,     // LD HL,(nn)
    /* 2B */ 0,     // DEC HL
    /* 2C */ 0,     // INC L
    /* 2D */ 0,     // DEC L
    /* 2E */ 1,     // LD L,n
    /* 2F */ 0,     // CPL
    /* 30 */ 1,     // JR NC,e
    /* 31 */ 2,     // LD SP,nn
    /* 32 */ 2,     // LD (nn),A
    /* 33 */ 0,     // INC SP
    /* 34 */ 0,     // INC (HL)
    /* 35 */ 0,     // DEC (HL)
    /* 36 */ 1,     // LD (HL),n
    /* 37 */ 0,     // SCF
    /* 38 */ 1,     // JR C,e
    /* 39 */ 0,     // ADD HL,SP
    /* 3A */ 2,     // LD A,(nn)
    /* 3B */ 0,     // DEC SP
    /* 3C */ 0,     // INC A
    /* 3D */ 0,     // DEC A
    /* 3E */ 1,     // LD A,n
    /* 3F */ 0,     // CCF
    /* 40 */ 0,     // LD B,B
    /* 41 */ 0,     // LD B,C
    /* 42 */ 0,     // LD B,D
    /* 43 */ 0,     // LD B,E
    /* 44 */ 0,     // LD B,H
    /* 45 */ 0,     // LD B,L
    /* 46 */ 0,     // LD B,(HL)
    /* 47 */ 0,     // LD B,A
    /* 48 */ 0,     // LD C,B
    /* 49 */ 0,     // LD C,C
    /* 4A */ 0,     // LD C,D
    /* 4B */ 0,     // LD C,E
    /* 4C */ 0,     // LD C,H
    /* 4D */ 0,     // LD C,L
    /* 4E */ 0,     // LD C,(HL)
    /* 4F */ 0,     // LD C,A
    /* 50 */ 0,     // LD D,B
    /* 51 */ 0,     // LD D,C
    /* 52 */ 0,     // LD D,D
    /* 53 */ 0,     // LD D,E
    /* 54 */ 0,     // LD D,H
    /* 55 */ 0,     // LD D,L
    /* 56 */ 0,     // LD D,(HL)
    /* 57 */ 0,     // LD D,A
    /* 58 */ 0,     // LD E,B
    /* 59 */ 0,     // LD E,C
    /* 5A */ 0,     // LD E,D
    /* 5B */ 0,     // LD E,E
    /* 5C */ 0,     // LD E,H
    /* 5D */ 0,     // LD E,L
    /* 5E */ 0,     // LD E,(HL)
    /* 5F */ 0,     // LD E,A
    /* 60 */ 0,     // LD H,B
    /* 61 */ 0,     // LD H,C
    /* 62 */ 0,     // LD H,D
    /* 63 */ 0,     // LD H,E
    /* 64 */ 0,     // LD H,H
    /* 65 */ 0,     // LD H,L
    /* 66 */ 0,     // LD H,(HL)
    /* 67 */ 0,     // LD H,A
    /* 68 */ 0,     // LD L,B
    /* 69 */ 0,     // LD L,C
    /* 6A */ 0,     // LD L,D
    /* 6B */ 0,     // LD L,E
    /* 6C */ 0,     // LD L,H
    /* 6D */ 0,     // LD L,L
    /* 6E */ 0,     // LD L,(HL)
    /* 6F */ 0,     // LD L,A
    /* 70 */ 0,     // LD (HL),B
    /* 71 */ 0,     // LD (HL),C
    /* 72 */ 0,     // LD (HL),D
    /* 73 */ 0,     // LD (HL),E
    /* 74 */ 0,     // LD (HL),H
    /* 75 */ 0,     // LD (HL),L
    /* 76 */ 0,     // HALT
    /* 77 */ 0,     // LD (HL),A
    /* 78 */ 0,     // LD A,B
    /* 79 */ 0,     // LD A,C
    /* 7A */ 0,     // LD A,D
    /* 7B */ 0,     // LD A,E
    /* 7C */ 0,     // LD A,H
    /* 7D */ 0,     // LD A,L
    /* 7E */ 0,     // LD A,(HL)
    /* 7F */ 0,     // LD A,A
    /* 80 */ 0,     // ADD A,B
    /* 81 */ 0,     // ADD A,C
    /* 82 */ 0,     // ADD A,D
    /* 83 */ 0,     // ADD A,E
    /* 84 */ 0,     // ADD A,H
    /* 85 */ 0,     // ADD A,L
    /* 86 */ 0,     // ADD A,(HL)
    /* 87 */ 0,     // ADD A,A
    /* 88 */ 0,     // ADC A,B
    /* 89 */ 0,     // ADC A,C
    /* 8A */ 0,     // ADC A,D
    /* 8B */ 0,     // ADC A,E
    /* 8C */ 0,     // ADC A,H
    /* 8D */ 0,     // ADC A,L
    /* 8E */ 0,     // ADC A,(HL)
    /* 8F */ 0,     // ADC A,A
    /* 90 */ 0,     // SUB B
    /* 91 */ 0,     // SUB C
    /* 92 */ 0,     // SUB D
    /* 93 */ 0,     // SUB E
    /* 94 */ 0,     // SUB H
    /* 95 */ 0,     // SUB L
    /* 96 */ 0,     // SUB (HL)
    /* 97 */ 0,     // SUB A
    /* 98 */ 0,     // SBC A,B
    /* 99 */ 0,     // SBC A,C
    /* 9A */ 0,     // SBC A,D
    /* 9B */ 0,     // SBC A,E
    /* 9C */ 0,     // SBC A,H
    /* 9D */ 0,     // SBC A,L
    /* 9E */ 0,     // SBC A,(HL)
    /* 9F */ 0,     // SBC A,A
    /* A0 */ 0,     // AND B
    /* A1 */ 0,     // AND C
    /* A2 */ 0,     // AND D
    /* A3 */ 0,     // AND E
    /* A4 */ 0,     // AND H
    /* A5 */ 0,     // AND L
    /* A6 */ 0,     // AND (HL)
    /* A7 */ 0,     // AND A
    /* A8 */ 0,     // XOR B
    /* A9 */ 0,     // XOR C
    /* AA */ 0,     // XOR D
    /* AB */ 0,     // XOR E
    /* AC */ 0,     // XOR H
    /* AD */ 0,     // XOR L
    /* AE */ 0,     // XOR (HL)
    /* AF */ 0,     // XOR A
    /* B0 */ 0,     // OR B
    /* B1 */ 0,     // OR C
    /* B2 */ 0,     // OR D
    /* B3 */ 0,     // OR E
    /* B4 */ 0,     // OR H
    /* B5 */ 0,     // OR L
    /* B6 */ 0,     // OR (HL)
    /* B7 */ 0,     // OR A
    /* B8 */ 0,     // CP B
    /* B9 */ 0,     // CP C
    /* BA */ 0,     // CP D
    /* BB */ 0,     // CP E
    /* BC */ 0,     // CP H
    /* BD */ 0,     // CP L
    /* BE */ 0,     // CP (HL)
    /* BF */ 0,     // CP A
    /* C0 */ 0,     // RET NZ
    /* C1 */ 0,     // POP BC
    /* C2 */ 2,     // JP NZ,nn
    /* C3 */ 2,     // JP nn
    /* C4 */ 2,     // CALL NZ,nn
    /* C5 */ 0,     // PUSH BC
    /* C6 */ 1,     // ADD A,n
    /* C7 */ 0,     // RST 00h
    /* C8 */ 0,     // RET Z
    /* C9 */ 0,     // RET
    /* CA */ 2,     // JP Z,nn
    /* CB */ 0,     // CB prefix
    /* CC */ 2,     // CALL Z,nn
    /* CD */ 2,     // CALL nn
    /* CE */ 1,     // ADC A,n
    /* CF */ 0,     // RST 08h
    /* D0 */ 0,     // RET NC
    /* D1 */ 0,     // POP DE
    /* D2 */ 2,     // JP NC,nn
    /* D3 */ 1,     // OUT (n),A
    /* D4 */ 2,     // CALL NC,nn
    /* D5 */ 0,     // PUSH DE
    /* D6 */ 1,     // SUB n
    /* D7 */ 0,     // RST 10h
    /* D8 */ 0,     // RET C
    /* D9 */ 0,     // EXX
    /* DA */ 2,     // JP C,nn
    /* DB */ 1,     // IN A,(n)
    /* DC */ 2,     // CALL C,nn
    /* DD */ 0,     // DD prefix
    /* DE */ 1,     // SBC A,n
    /* DF */ 0,     // RST 18h (FPP call code follows)
    /* E0 */ 0,     // RET PO
    /* E1 */ 0,     // POP HL
    /* E2 */ 2,     // JP PO,nn
    /* E3 */ 0,     // EX (SP),HL
    /* E4 */ 2,     // CALL PO,nn
    /* E5 */ 0,     // PUSH HL
    /* E6 */ 1,     // AND n
    /* E7 */ 0,     // RST 20h (CALL_OZ call code follows)
    /* E8 */ 0,     // RET PE
    /* E9 */ 0,     // JP (HL)
    /* EA */ 2,     // JP PE,nn
    /* EB */ 0,     // EX DE,HL
    /* EC */ 2,     // CALL PE,nn
    /* ED */ 0,     // ED prefix
    /* EE */ 1,     // XOR n
    /* EF */ 0,     // RST 28h
    /* F0 */ 0,     // RET P
    /* F1 */ 0,     // POP AF
    /* F2 */ 2,     // JP P,nn
    /* F3 */ 0,     // DI
    /* F4 */ 2,     // CALL P,nn
    /* F5 */ 0,     // PUSH AF
    /* F6 */ 1,     // OR n
    /* F7 */ 0,     // RST 30h
    /* F8 */ 0,     // RET M
    /* F9 */ 0,     // LD SP,HL
    /* FA */ 2,     // JP M,nn
    /* FB */ 0,     // EI
    /* FC */ 2,     // CALL M,nn
    /* FD */ 0,     // FD prefix
    /* FE */ 1,     // CP n
    /* FF */ 0,     // RST 38h
};

const std::int8_t indexlookup[256] = {
    /* 00 */ 0x20,
    /* 01 */ 0x20,
    /* 02 */ 0x20,
    /* 03 */ 0x20,
    /* 04 */ 0x20,
    /* 05 */ 0x20,
    /* 06 */ 0x20,
    /* 07 */ 0x20,
    /* 08 */ 0x20,
    /* 09 */ 0x00,  // ADD IX,BC
    /* 0A */ 0x20,
    /* 0B */ 0x20,
    /* 0C */ 0x20,
    /* 0D */ 0x20,
    /* 0E */ 0x20,
    /* 0F */ 0x20,
    /* 10 */ 0x20,
    /* 11 */ 0x20,
    /* 12 */ 0x20,
    /* 13 */ 0x20,
    /* 14 */ 0x20,
    /* 15 */ 0x20,
    /* 16 */ 0x20,
    /* 17 */ 0x20,
    /* 18 */ 0x20,
    /* 19 */ 0x00,  // ADD IX,DE
    /* 1A */ 0x20,
    /* 1B */ 0x20,
    /* 1C */ 0x20,
    /* 1D */ 0x20,
    /* 1E */ 0x20,
    /* 1F */ 0x20,
    /* 20 */ 0x20,
    /* 21 */ 0x02,  // LD IX,nn
    /* 22 */ 0x02,  // LD (nn),IX
    /* 23 */ 0x00,  // INC IX
    /* 24 */ 0x10,  // INC IXH (undocumented)
    /* 25 */ 0x10,  // DEC IXH (undocumented)
    /* 26 */ 0x11,  // LD IXH,n (undocumented)
    /* 27 */ 0x20,
    /* 28 */ 0x20,
    /* 29 */ 0x00,  // ADD IX,IX
    /* 2A */ 0x02,  // LD IX,(nn)
    /* 2B */ 0x00,  // DEC IX
    /* 2C */ 0x10,  // INC IXL (undocumented)
    /* 2D */ 0x10,  // DEC IXL (undocumented)
    /* 2E */ 0x11,  // LD IXL,n (undocumented)
    /* 2F */ 0x20,
    /* 30 */ 0x20,
    /* 31 */ 0x20,
    /* 32 */ 0x20,
    /* 33 */ 0x20,
    /* 34 */ 0x01,  // INC (IX+d)
    /* 35 */ 0x01,  // DEC (IX+d)
    /* 36 */ 0x02,  // LD (IX+d),n
    /* 37 */ 0x20,
    /* 38 */ 0x20,
    /* 39 */ 0x00,  // ADD IX,SP
    /* 3A */ 0x20,
    /* 3B */ 0x20,
    /* 3C */ 0x20,
    /* 3D */ 0x20,
    /* 3E */ 0x20,
    /* 3F */ 0x20,
    /* 40 */ 0x20,
    /* 41 */ 0x20,
    /* 42 */ 0x20,
    /* 43 */ 0x20,
    /* 44 */ 0x10,  // LD B,IXH (undocumented)
    /* 45 */ 0x10,  // LD B,IXL (undocumented)
    /* 46 */ 0x01,  // LD B,(IX+d)
    /* 47 */ 0x20,
    /* 48 */ 0x20,
    /* 49 */ 0x20,
    /* 4A */ 0x20,
    /* 4B */ 0x20,
    /* 4C */ 0x10,  // LD C,IXH (undocumented)
    /* 4D */ 0x10,  // LD C,IXL (undocumented)
    /* 4E */ 0x01,  // LD C,(IX+d)
    /* 4F */ 0x20,
    /* 50 */ 0x20,
    /* 51 */ 0x20,
    /* 52 */ 0x20,
    /* 53 */ 0x20,
    /* 54 */ 0x10,  // LD D,IXH (undocumented)
    /* 55 */ 0x10,  // LD D,IXL (undocumented)
    /* 56 */ 0x01,  // LD D,(IX+d)
    /* 57 */ 0x20,
    /* 58 */ 0x20,
    /* 59 */ 0x20,
    /* 5A */ 0x20,
    /* 5B */ 0x20,
    /* 5C */ 0x10,  // LD E,IXH (undocumented)
    /* 5D */ 0x10,  // LD E,IXL (undocumented)
    /* 5E */ 0x01,  // LD E,(IX+d)
    /* 5F */ 0x20,
    /* 60 */ 0x10,  // LD IXH,B (undocumented)
    /* 61 */ 0x10,  // LD IXH,C (undocumented)
    /* 62 */ 0x10,  // LD IXH,D (undocumented)
    /* 63 */ 0x10,  // LD IXH,E (undocumented)
    /* 64 */ 0x10,  // LD IXH,IXH (undocumented)
    /* 65 */ 0x10,  // LD IXH,IXL (undocumented)
    /* 66 */ 0x01,  // LD H,(IX+d)
    /* 67 */ 0x10,  // LD IXH,A (undocumented)
    /* 68 */ 0x10,  // LD IXL,B (undocumented)
    /* 69 */ 0x10,  // LD IXL,C (undocumented)
    /* 6A */ 0x10,  // LD IXL,D (undocumented)
    /* 6B */ 0x10,  // LD IXL,E (undocumented)
    /* 6C */ 0x10,  // LD IXL,IXH (undocumented)
    /* 6D */ 0x10,  // LD IXL,IXL (undocumented)
    /* 6E */ 0x01,  // LD L,(IX+d)
    /* 6F */ 0x10,  // LD IXL,A (undocumented)
    /* 70 */ 0x01,  // LD (IX+d),B
    /* 71 */ 0x01,  // LD (IX+d),C
    /* 72 */ 0x01,  // LD (IX+d),D
    /* 73 */ 0x01,  // LD (IX+d),E
    /* 74 */ 0x01,  // LD (IX+d),H
    /* 75 */ 0x01,  // LD (IX+d),L
    /* 76 */ 0x20,
    /* 77 */ 0x01,  // LD (IX+d),A
    /* 78 */ 0x20,
    /* 79 */ 0x20,
    /* 7A */ 0x20,
    /* 7B */ 0x20,
    /* 7C */ 0x10,  // LD A,IXH (undocumented)
    /* 7D */ 0x10,  // LD A,IXL (undocumented)
    /* 7E */ 0x01,  // LD A,(IX+d)
    /* 7F */ 0x20,
    /* 80 */ 0x20,
    /* 81 */ 0x20,
    /* 82 */ 0x20,
    /* 83 */ 0x20,
    /* 84 */ 0x10,  // ADD A,IXH (undocumented)
    /* 85 */ 0x10,  // ADD A,IXL (undocumented)
    /* 86 */ 0x01,  // ADD A,(IX+d)
    /* 87 */ 0x20,
    /* 88 */ 0x20,
    /* 89 */ 0x20,
    /* 8A */ 0x20,
    /* 8B */ 0x20,
    /* 8C */ 0x10,  // ADC A,IXH (undocumented)
    /* 8D */ 0x10,  // ADC A,IXL (undocumented)
    /* 8E */ 0x01,  // ADC A,(IX+d)
    /* 8F */ 0x20,
    /* 90 */ 0x20,
    /* 91 */ 0x20,
    /* 92 */ 0x20,
    /* 93 */ 0x20,
    /* 94 */ 0x10,  // SUB IXH (undocumented)
    /* 95 */ 0x10,  // SUB IXL (undocumented)
    /* 96 */ 0x01,  // SUB (IX+d)
    /* 97 */ 0x20,
    /* 98 */ 0x20,
    /* 99 */ 0x20,
    /* 9A */ 0x20,
    /* 9B */ 0x20,
    /* 9C */ 0x10,  // SBC A,IXH (undocumented)
    /* 9D */ 0x10,  // SBC A,IXL (undocumented)
    /* 9E */ 0x01,  // SBC A,(IX+d)
    /* 9F */ 0x20,
    /* A0 */ 0x20,
    /* A1 */ 0x20,
    /* A2 */ 0x20,
    /* A3 */ 0x20,
    /* A4 */ 0x10,  // AND IXH (undocumented)
    /* A5 */ 0x10,  // AND IXL (undocumented)
    /* A6 */ 0x01,  // AND (IX+d)
    /* A7 */ 0x20,
    /* A8 */ 0x20,
    /* A9 */ 0x20,
    /* AA */ 0x20,
    /* AB */ 0x20,
    /* AC */ 0x10,  // XOR IXH (undocumented)
    /* AD */ 0x10,  // XOR IXL (undocumented)
    /* AE */ 0x01,  // XOR (IX+d)
    /* AF */ 0x20,
    /* B0 */ 0x20,
    /* B1 */ 0x20,
    /* B2 */ 0x20,
    /* B3 */ 0x20,
    /* B4 */ 0x10,  // OR IXH (undocumented)
    /* B5 */ 0x10,  // OR IXL (undocumented)
    /* B6 */ 0x01,  // OR (IX+d)
    /* B7 */ 0x20,
    /* B8 */ 0x20,
    /* B9 */ 0x20,
    /* BA */ 0x20,
    /* BB */ 0x20,
    /* BC */ 0x10,  // CP IXH (undocumented)
    /* BD */ 0x10,  // CP IXL (undocumented)
    /* BE */ 0x01,  // CP (IX+d)
    /* BF */ 0x20,
    /* C0 */ 0x20,
    /* C1 */ 0x20,
    /* C2 */ 0x20,
    /* C3 */ 0x20,
    /* C4 */ 0x20,
    /* C5 */ 0x20,
    /* C6 */ 0x20,
    /* C7 */ 0x20,
    /* C8 */ 0x20,
    /* C9 */ 0x20,
    /* CA */ 0x20,
    /* CB */ 0x20,
    /* CC */ 0x20,
    /* CD */ 0x20,
    /* CE */ 0x20,
    /* CF */ 0x20,
    /* D0 */ 0x20,
    /* D1 */ 0x20,
    /* D2 */ 0x20,
    /* D3 */ 0x20,
    /* D4 */ 0x20,
    /* D5 */ 0x20,
    /* D6 */ 0x20,
    /* D7 */ 0x20,
    /* D8 */ 0x20,
    /* D9 */ 0x20,
    /* DA */ 0x20,
    /* DB */ 0x20,
    /* DC */ 0x20,
    /* DD */ 0x20,
    /* DE */ 0x20,
    /* DF */ 0x20,
    /* E0 */ 0x20,
    /* E1 */ 0x00,  // POP IX
    /* E2 */ 0x20,
    /* E3 */ 0x00,  // EX (SP),IX
    /* E4 */ 0x20,
    /* E5 */ 0x00,  // PUSH IX
    /* E6 */ 0x20,
    /* E7 */ 0x20,
    /* E8 */ 0x20,
    /* E9 */ 0x00,  // JP (IX)
    /* EA */ 0x20,
    /* EB */ 0x20,
    /* EC */ 0x20,
    /* ED */ 0x20,
    /* EE */ 0x20,
    /* EF */ 0x20,
    /* F0 */ 0x20,
    /* F1 */ 0x20,
    /* F2 */ 0x20,
    /* F3 */ 0x20,
    /* F4 */ 0x20,
    /* F5 */ 0x20,
    /* F6 */ 0x20,
    /* F7 */ 0x20,
    /* F8 */ 0x20,
    /* F9 */ 0x00,  // LD SP,IX
    /* FA */ 0x20,
    /* FB */ 0x20,
    /* FC */ 0x20,
    /* FD */ 0x20,
    /* FE */ 0x20,
    /* FF */ 0x20,
};

const std::int8_t cbindexlookup[256] = {
    /* 00 */ 0x20,
    /* 01 */ 0x20,
    /* 02 */ 0x20,
    /* 03 */ 0x20,
    /* 04 */ 0x20,
    /* 05 */ 0x20,
    /* 06 */ 0x00,  // RLC (IX+d)
    /* 07 */ 0x20,
    /* 08 */ 0x20,
    /* 09 */ 0x20,
    /* 0A */ 0x20,
    /* 0B */ 0x20,
    /* 0C */ 0x20,
    /* 0D */ 0x20,
    /* 0E */ 0x00,  // RRC (IX+d)
    /* 0F */ 0x20,
    /* 10 */ 0x20,
    /* 11 */ 0x20,
    /* 12 */ 0x20,
    /* 13 */ 0x20,
    /* 14 */ 0x20,
    /* 15 */ 0x20,
    /* 16 */ 0x00,  // RL (IX+d)
    /* 17 */ 0x20,
    /* 18 */ 0x20,
    /* 19 */ 0x20,
    /* 1A */ 0x20,
    /* 1B */ 0x20,
    /* 1C */ 0x20,
    /* 1D */ 0x20,
    /* 1E */ 0x00,  // RR (IX+d)
    /* 1F */ 0x20,
    /* 20 */ 0x20,
    /* 21 */ 0x20,
    /* 22 */ 0x20,
    /* 23 */ 0x20,
    /* 24 */ 0x20,
    /* 25 */ 0x20,
    /* 26 */ 0x00,  // SLA (IX+d)
    /* 27 */ 0x20,
    /* 28 */ 0x20,
    /* 29 */ 0x20,
    /* 2A */ 0x20,
    /* 2B */ 0x20,
    /* 2C */ 0x20,
    /* 2D */ 0x20,
    /* 2E */ 0x00,  // SRA (IX+d)
    /* 2F */ 0x20,
    /* 30 */ 0x20,
    /* 31 */ 0x20,
    /* 32 */ 0x20,
    /* 33 */ 0x20,
    /* 34 */ 0x20,
    /* 35 */ 0x20,
    /* 36 */ 0x10,  // SLL (IX+d) (undocumented)
    /* 37 */ 0x20,
    /* 38 */ 0x20,
    /* 39 */ 0x20,
    /* 3A */ 0x20,
    /* 3B */ 0x20,
    /* 3C */ 0x20,
    /* 3D */ 0x20,
    /* 3E */ 0x00,  // SRL (IX+d)
    /* 3F */ 0x20,
    /* 40 */ 0x20,
    /* 41 */ 0x20,
    /* 42 */ 0x20,
    /* 43 */ 0x20,
    /* 44 */ 0x20,
    /* 45 */ 0x20,
    /* 46 */ 0x00,  // BIT 0,(IX+d)
    /* 47 */ 0x20,
    /* 48 */ 0x20,
    /* 49 */ 0x20,
    /* 4A */ 0x20,
    /* 4B */ 0x20,
    /* 4C */ 0x20,
    /* 4D */ 0x20,
    /* 4E */ 0x00,  // BIT 1,(IX+d)
    /* 4F */ 0x20,
    /* 50 */ 0x20,
    /* 51 */ 0x20,
    /* 52 */ 0x20,
    /* 53 */ 0x20,
    /* 54 */ 0x20,
    /* 55 */ 0x20,
    /* 56 */ 0x00,  // BIT 2,(IX+d)
    /* 57 */ 0x20,
    /* 58 */ 0x20,
    /* 59 */ 0x20,
    /* 5A */ 0x20,
    /* 5B */ 0x20,
    /* 5C */ 0x20,
    /* 5D */ 0x20,
    /* 5E */ 0x00,  // BIT 3,(IX+d)
    /* 5F */ 0x20,
    /* 60 */ 0x20,
    /* 61 */ 0x20,
    /* 62 */ 0x20,
    /* 63 */ 0x20,
    /* 64 */ 0x20,
    /* 65 */ 0x20,
    /* 66 */ 0x00,  // BIT 4,(IX+d)
    /* 67 */ 0x20,
    /* 68 */ 0x20,
    /* 69 */ 0x20,
    /* 6A */ 0x20,
    /* 6B */ 0x20,
    /* 6C */ 0x20,
    /* 6D */ 0x20,
    /* 6E */ 0x00,  // BIT 5,(IX+d)
    /* 6F */ 0x20,
    /* 70 */ 0x20,
    /* 71 */ 0x20,
    /* 72 */ 0x20,
    /* 73 */ 0x20,
    /* 74 */ 0x20,
    /* 75 */ 0x20,
    /* 76 */ 0x00,  // BIT 6,(IX+d)
    /* 77 */ 0x20,
    /* 78 */ 0x20,
    /* 79 */ 0x20,
    /* 7A */ 0x20,
    /* 7B */ 0x20,
    /* 7C */ 0x20,
    /* 7D */ 0x20,
    /* 7E */ 0x00,  // BIT 7,(IX+d)
    /* 7F */ 0x20,
    /* 80 */ 0x20,
    /* 81 */ 0x20,
    /* 82 */ 0x20,
    /* 83 */ 0x20,
    /* 84 */ 0x20,
    /* 85 */ 0x20,
    /* 86 */ 0x00,  // RES 0,(IX+d)
    /* 87 */ 0x20,
    /* 88 */ 0x20,
    /* 89 */ 0x20,
    /* 8A */ 0x20,
    /* 8B */ 0x20,
    /* 8C */ 0x20,
    /* 8D */ 0x20,
    /* 8E */ 0x00,  // RES 1,(IX+d)
    /* 8F */ 0x20,
    /* 90 */ 0x20,
    /* 91 */ 0x20,
    /* 92 */ 0x20,
    /* 93 */ 0x20,
    /* 94 */ 0x20,
    /* 95 */ 0x20,
    /* 96 */ 0x00,  // RES 2,(IX+d)
    /* 97 */ 0x20,
    /* 98 */ 0x20,
    /* 99 */ 0x20,
    /* 9A */ 0x20,
    /* 9B */ 0x20,
    /* 9C */ 0x20,
    /* 9D */ 0x20,
    /* 9E */ 0x00,  // RES 3,(IX+d)
    /* 9F */ 0x20,
    /* A0 */ 0x20,
    /* A1 */ 0x20,
    /* A2 */ 0x20,
    /* A3 */ 0x20,
    /* A4 */ 0x20,
    /* A5 */ 0x20,
    /* A6 */ 0x00,  // RES 4,(IX+d)
    /* A7 */ 0x20,
    /* A8 */ 0x20,
    /* A9 */ 0x20,
    /* AA */ 0x20,
    /* AB */ 0x20,
    /* AC */ 0x20,
    /* AD */ 0x20,
    /* AE */ 0x00,  // RES 5,(IX+d)
    /* AF */ 0x20,
    /* B0 */ 0x20,
    /* B1 */ 0x20,
    /* B2 */ 0x20,
    /* B3 */ 0x20,
    /* B4 */ 0x20,
    /* B5 */ 0x20,
    /* B6 */ 0x00,  // RES 6,(IX+d)
    /* B7 */ 0x20,
    /* B8 */ 0x20,
    /* B9 */ 0x20,
    /* BA */ 0x20,
    /* BB */ 0x20,
    /* BC */ 0x20,
    /* BD */ 0x20,
    /* BE */ 0x00,  // RES 7,(IX+d)
    /* BF */ 0x20,
    /* C0 */ 0x20,
    /* C1 */ 0x20,
    /* C2 */ 0x20,
    /* C3 */ 0x20,
    /* C4 */ 0x20,
    /* C5 */ 0x20,
    /* C6 */ 0x00,  // SET 0,(IX+d)
    /* C7 */ 0x20,
    /* C8 */ 0x20,
    /* C9 */ 0x20,
    /* CA */ 0x20,
    /* CB */ 0x20,
    /* CC */ 0x20,
    /* CD */ 0x20,
    /* CE */ 0x00,  // SET 1,(IX+d)
    /* CF */ 0x20,
    /* D0 */ 0x20,
    /* D1 */ 0x20,
    /* D2 */ 0x20,
    /* D3 */ 0x20,
    /* D4 */ 0x20,
    /* D5 */ 0x20,
    /* D6 */ 0x00,  // SET 2,(IX+d)
    /* D7 */ 0x20,
    /* D8 */ 0x20,
    /* D9 */ 0x20,
    /* DA */ 0x20,
    /* DB */ 0x20,
    /* DC */ 0x20,
    /* DD */ 0x20,
    /* DE */ 0x00,  // SET 3,(IX+d)
    /* DF */ 0x20,
    /* E0 */ 0x20,
    /* E1 */ 0x20,
    /* E2 */ 0x20,
    /* E3 */ 0x20,
    /* E4 */ 0x20,
    /* E5 */ 0x20,
    /* E6 */ 0x00,  // SET 4,(IX+d)
    /* E7 */ 0x20,
    /* E8 */ 0x20,
    /* E9 */ 0x20,
    /* EA */ 0x20,
    /* EB */ 0x20,
    /* EC */ 0x20,
    /* ED */ 0x20,
    /* EE */ 0x00,  // SET 5,(IX+d)
    /* EF */ 0x20,
    /* F0 */ 0x20,
    /* F1 */ 0x20,
    /* F2 */ 0x20,
    /* F3 */ 0x20,
    /* F4 */ 0x20,
    /* F5 */ 0x20,
    /* F6 */ 0x00,  // SET 6,(IX+d)
    /* F7 */ 0x20,
    /* F8 */ 0x20,
    /* F9 */ 0x20,
    /* FA */ 0x20,
    /* FB */ 0x20,
    /* FC */ 0x20,
    /* FD */ 0x20,
    /* FE */ 0x00,  // SET 7,(IX+d)
    /* FF */ 0x20,
};

const std::int8_t edlookup[256] = {
    /* 00 */ 0x20,
    /* 01 */ 0x20,
    /* 02 */ 0x20,
    /* 03 */ 0x20,
    /* 04 */ 0x20,
    /* 05 */ 0x20,
    /* 06 */ 0x20,
    /* 07 */ 0x20,
    /* 08 */ 0x20,
    /* 09 */ 0x20,
    /* 0A */ 0x20,
    /* 0B */ 0x20,
    /* 0C */ 0x20,
    /* 0D */ 0x20,
    /* 0E */ 0x20,
    /* 0F */ 0x20,
    /* 10 */ 0x20,
    /* 11 */ 0x20,
    /* 12 */ 0x20,
    /* 13 */ 0x20,
    /* 14 */ 0x20,
    /* 15 */ 0x20,
    /* 16 */ 0x20,
    /* 17 */ 0x20,
    /* 18 */ 0x20,
    /* 19 */ 0x20,
    /* 1A */ 0x20,
    /* 1B */ 0x20,
    /* 1C */ 0x20,
    /* 1D */ 0x20,
    /* 1E */ 0x20,
    /* 1F */ 0x20,
    /* 20 */ 0x20,
    /* 21 */ 0x20,
    /* 22 */ 0x20,
    /* 23 */ 0x20,
    /* 24 */ 0x20,
    /* 25 */ 0x20,
    /* 26 */ 0x20,
    /* 27 */ 0x20,
    /* 28 */ 0x20,
    /* 29 */ 0x20,
    /* 2A */ 0x20,
    /* 2B */ 0x20,
    /* 2C */ 0x20,
    /* 2D */ 0x20,
    /* 2E */ 0x20,
    /* 2F */ 0x20,
    /* 30 */ 0x20,
    /* 31 */ 0x20,
    /* 32 */ 0x20,
    /* 33 */ 0x20,
    /* 34 */ 0x20,
    /* 35 */ 0x20,
    /* 36 */ 0x20,
    /* 37 */ 0x20,
    /* 38 */ 0x20,
    /* 39 */ 0x20,
    /* 3A */ 0x20,
    /* 3B */ 0x20,
    /* 3C */ 0x20,
    /* 3D */ 0x20,
    /* 3E */ 0x20,
    /* 3F */ 0x20,
    /* 40 */ 0x00,  // IN B,(C)
    /* 41 */ 0x00,  // OUT (C),B
    /* 42 */ 0x00,  // SBC HL,BC
    /* 43 */ 0x02,  // LD (nn),BC
    /* 44 */ 0x00,  // NEG
    /* 45 */ 0x00,  // RETN
    /* 46 */ 0x00,  // IM 0
    /* 47 */ 0x00,  // LD I,A
    /* 48 */ 0x00,  // IN C,(C)
    /* 49 */ 0x00,  // OUT (C),C
    /* 4A */ 0x00,  // ADC HL,BC
    /* 4B */ 0x02,  // LD BC,(nn)
    /* 4C */ 0x20,
    /* 4D */ 0x00,  // RETI
    /* 4E */ 0x20,
    /* 4F */ 0x00,  // LD R,A
    /* 50 */ 0x00,  // IN D,(C)
    /* 51 */ 0x00,  // OUT (C),D
    /* 52 */ 0x00,  // SBC HL,DE
    /* 53 */ 0x02,  // LD (nn),DE
    /* 54 */ 0x20,
    /* 55 */ 0x20,
    /* 56 */ 0x00,  // IM 1
    /* 57 */ 0x00,  // LD A,I
    /* 58 */ 0x00,  // IN E,(C)
    /* 59 */ 0x00,  // OUT (C),E
    /* 5A */ 0x00,  // ADC HL,DE
    /* 5B */ 0x02,  // LD DE,(nn)
    /* 5C */ 0x20,
    /* 5D */ 0x20,
    /* 5E */ 0x00,  // IM 2
    /* 5F */ 0x00,  // LD A,R
    /* 60 */ 0x00,  // IN H,(C)
    /* 61 */ 0x00,  // OUT (C),H
    /* 62 */ 0x00,  // SBC HL,HL
    /* 63 */ 0x20,  // LD (nn),HL: handled before the lookup
    /* 64 */ 0x20,
    /* 65 */ 0x20,
    /* 66 */ 0x20,
    /* 67 */ 0x00,  // RRD
    /* 68 */ 0x00,  // IN L,(C)
    /* 69 */ 0x00,  // OUT (C),L
    /* 6A */ 0x00,  // ADC HL,HL
    /* 6B */ 0x20,  // LD HL,(nn): handled before the lookup
    /* 6C */ 0x20,
    /* 6D */ 0x20,
    /* 6E */ 0x20,
    /* 6F */ 0x00,  // RLD
    /* 70 */ 0x00,  // IN F,(C)
    /* 71 */ 0x20,
    /* 72 */ 0x00,  // SBC HL,SP
    /* 73 */ 0x02,  // LD (nn),SP
    /* 74 */ 0x20,
    /* 75 */ 0x20,
    /* 76 */ 0x20,
    /* 77 */ 0x20,
    /* 78 */ 0x00,  // IN A,(C)
    /* 79 */ 0x00,  // OUT (C),A
    /* 7A */ 0x00,  // ADC HL,SP
    /* 7B */ 0x02,  // LD SP,(nn)
    /* 7C */ 0x20,
    /* 7D */ 0x20,
    /* 7E */ 0x20,
    /* 7F */ 0x20,
    /* 80 */ 0x20,
    /* 81 */ 0x20,
    /* 82 */ 0x20,
    /* 83 */ 0x20,
    /* 84 */ 0x20,
    /* 85 */ 0x20,
    /* 86 */ 0x20,
    /* 87 */ 0x20,
    /* 88 */ 0x20,
    /* 89 */ 0x20,
    /* 8A */ 0x20,
    /* 8B */ 0x20,
    /* 8C */ 0x20,
    /* 8D */ 0x20,
    /* 8E */ 0x20,
    /* 8F */ 0x20,
    /* 90 */ 0x20,
    /* 91 */ 0x20,
    /* 92 */ 0x20,
    /* 93 */ 0x20,
    /* 94 */ 0x20,
    /* 95 */ 0x20,
    /* 96 */ 0x20,
    /* 97 */ 0x20,
    /* 98 */ 0x20,
    /* 99 */ 0x20,
    /* 9A */ 0x20,
    /* 9B */ 0x20,
    /* 9C */ 0x20,
    /* 9D */ 0x20,
    /* 9E */ 0x20,
    /* 9F */ 0x20,
    /* A0 */ 0x00,  // LDI
    /* A1 */ 0x00,  // CPI
    /* A2 */ 0x00,  // INI
    /* A3 */ 0x00,  // OUTI
    /* A4 */ 0x20,
    /* A5 */ 0x20,
    /* A6 */ 0x20,
    /* A7 */ 0x20,
    /* A8 */ 0x00,  // LDD
    /* A9 */ 0x00,  // CPD
    /* AA */ 0x00,  // IND
    /* AB */ 0x00,  // OUTD
    /* AC */ 0x20,
    /* AD */ 0x20,
    /* AE */ 0x20,
    /* AF */ 0x20,
    /* B0 */ 0x00,  // LDIR
    /* B1 */ 0x00,  // CPIR
    /* B2 */ 0x00,  // INIR
    /* B3 */ 0x00,  // OTIR
    /* B4 */ 0x20,
    /* B5 */ 0x20,
    /* B6 */ 0x20,
    /* B7 */ 0x20,
    /* B8 */ 0x00,  // LDDR
    /* B9 */ 0x00,  // CPDR
    /* BA */ 0x00,  // INDR
    /* BB */ 0x00,  // OTDR
    /* BC */ 0x20,
    /* BD */ 0x20,
    /* BE */ 0x20,
    /* BF */ 0x20,
    /* C0 */ 0x20,
    /* C1 */ 0x20,
    /* C2 */ 0x20,
    /* C3 */ 0x20,
    /* C4 */ 0x20,
    /* C5 */ 0x20,
    /* C6 */ 0x20,
    /* C7 */ 0x20,
    /* C8 */ 0x20,
    /* C9 */ 0x20,
    /* CA */ 0x20,
    /* CB */ 0x20,
    /* CC */ 0x20,
    /* CD */ 0x20,
    /* CE */ 0x20,
    /* CF */ 0x20,
    /* D0 */ 0x20,
    /* D1 */ 0x20,
    /* D2 */ 0x20,
    /* D3 */ 0x20,
    /* D4 */ 0x20,
    /* D5 */ 0x20,
    /* D6 */ 0x20,
    /* D7 */ 0x20,
    /* D8 */ 0x20,
    /* D9 */ 0x20,
    /* DA */ 0x20,
    /* DB */ 0x20,
    /* DC */ 0x20,
    /* DD */ 0x20,
    /* DE */ 0x20,
    /* DF */ 0x20,
    /* E0 */ 0x20,
    /* E1 */ 0x20,
    /* E2 */ 0x20,
    /* E3 */ 0x20,
    /* E4 */ 0x20,
    /* E5 */ 0x20,
    /* E6 */ 0x20,
    /* E7 */ 0x20,
    /* E8 */ 0x20,
    /* E9 */ 0x20,
    /* EA */ 0x20,
    /* EB */ 0x20,
    /* EC */ 0x20,
    /* ED */ 0x20,
    /* EE */ 0x20,
    /* EF */ 0x20,
    /* F0 */ 0x20,
    /* F1 */ 0x20,
    /* F2 */ 0x20,
    /* F3 */ 0x20,
    /* F4 */ 0x20,
    /* F5 */ 0x20,
    /* F6 */ 0x20,
    /* F7 */ 0x20,
    /* F8 */ 0x20,
    /* F9 */ 0x20,
    /* FA */ 0x20,
    /* FB */ 0x20,
    /* FC */ 0x20,
    /* FD */ 0x20,
    /* FE */ 0x20,
    /* FF */ 0x20,
};
