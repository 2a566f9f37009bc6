#!/usr/bin/env python3
"""Builds the benchmark's 64 KiB code image.

The image is loaded at 0000h. It holds generated Z80 code that uses every
instruction form of every page and every Z88 system call, an address table
of the generated routines, a block of text, the bundled example program at
C000h, and a few void bytes at the end. A single parse from 0000h reaches
all generated code; the table and the text are classified by hand.

Writes the image (and, given a second name, the ROM-like image) and prints
the addresses the benchmark's sessions need.
"""
import json
import sys

SIZE = 0x10000
EXAMPLE_AT = 0xC000


def instruction_forms():
    """Byte strings of straight-line instructions (no run ends among them)."""
    forms = []
    for op in range(256):
        if op in (0xCB, 0xDD, 0xED, 0xFD, 0xDF, 0xE7):
            continue  # prefixes and system calls come below
        if op in (0xC9, 0xE9, 0x18, 0xC3):
            continue  # these end a run
        if op in (0xCD, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC,
                  0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA):
            forms.append(('abs', op))  # target filled in when placed
            continue
        if op in (0x10, 0x20, 0x28, 0x30, 0x38):
            forms.append(bytes([op, 0x00]))  # to the next instruction
            continue
        two = {0x01, 0x11, 0x21, 0x31, 0x22, 0x2A, 0x32, 0x3A}
        one = {0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36, 0x3E, 0xC6, 0xCE,
               0xD3, 0xD6, 0xDB, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE}
        if op in two:
            forms.append(bytes([op, 0x34, 0x12]))
        elif op in one:
            forms.append(bytes([op, 0x5A]))
        else:
            forms.append(bytes([op]))
    for op in range(256):
        forms.append(bytes([0xCB, op]))
    ed_zero = list(range(0x40, 0x43)) + list(range(0x44, 0x4B)) + [0x4F] + \
        list(range(0x50, 0x53)) + list(range(0x56, 0x5B)) + [0x5E, 0x5F] + \
        list(range(0x60, 0x63)) + list(range(0x67, 0x6B)) + [0x6F, 0x70, 0x72] + \
        list(range(0x78, 0x7B)) + list(range(0xA0, 0xA4)) + list(range(0xA8, 0xAC)) + \
        list(range(0xB0, 0xB4)) + list(range(0xB8, 0xBC))
    for op in ed_zero:
        if op in (0x45, 0x4D):
            continue
        forms.append(bytes([0xED, op]))
    for op in (0x43, 0x4B, 0x53, 0x5B, 0x73, 0x7B):
        forms.append(bytes([0xED, op, 0x78, 0x56]))
    index0 = [0x09, 0x19, 0x23, 0x29, 0x2B, 0x39, 0xE1, 0xE3, 0xE5, 0xF9,
              0x24, 0x25, 0x2C, 0x2D, 0x44, 0x45, 0x4C, 0x4D, 0x54, 0x55,
              0x5C, 0x5D, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x67, 0x68,
              0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x7C, 0x7D, 0x84, 0x85,
              0x8C, 0x8D, 0x94, 0x95, 0x9C, 0x9D, 0xA4, 0xA5, 0xAC, 0xAD,
              0xB4, 0xB5, 0xBC, 0xBD]
    index1 = [0x34, 0x35, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x70, 0x71,
              0x72, 0x73, 0x74, 0x75, 0x77, 0x7E, 0x86, 0x8E, 0x96, 0x9E,
              0xA6, 0xAE, 0xB6, 0xBE]
    for prefix in (0xDD, 0xFD):
        for op in index0:
            forms.append(bytes([prefix, op]))
        for op in index1:
            forms.append(bytes([prefix, op, 0xFB]))
        for op in (0x21, 0x22, 0x2A):
            forms.append(bytes([prefix, op, 0xBC, 0x9A]))
        forms.append(bytes([prefix, 0x36, 0x05, 0x7F]))
        forms.append(bytes([prefix, 0x26, 0x11]))
        forms.append(bytes([prefix, 0x2E, 0x22]))
        for op in range(0x06, 0x100, 8):
            forms.append(bytes([prefix, 0xCB, 0x03, op]))
    for r in range(37):
        if 0x21 + 3 * r != 0x21:
            forms.append(bytes([0xE7, 0x21 + 3 * r]))
    for r in range(27):
        forms.append(bytes([0xE7, 0x06, 0xCA + 2 * r]))
    for r in range(58):
        forms.append(bytes([0xE7, 0x09, 0x06 + 2 * r]))
    for r in range(16):
        if 0x06 + 2 * r != 0x08:
            forms.append(bytes([0xE7, 0x0C, 0x06 + 2 * r]))
    for r in range(44):
        forms.append(bytes([0xDF, 0x21 + 3 * r]))
    return forms


def build(example):
    image = bytearray(SIZE)
    forms = instruction_forms()
    stub = 0x0000  # a one-byte routine (RET) that every CALL form targets
    routines = []

    # Generated routines in two regions around the table, the text and the
    # example; each ends with RET (every eighth with RETN or RETI instead).
    regions = [(0x0C00, 0xA000), (EXAMPLE_AT + len(example) + 4, 0xFF80)]
    k = 0
    for lo, hi in regions:
        pc = lo
        while True:
            body = bytearray()
            start = pc
            while len(body) < 56:
                f = forms[k % len(forms)]
                k += 1
                if isinstance(f, tuple):
                    op = f[1]
                    at = start + len(body)
                    target = stub if op in (0xCD, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC,
                                            0xF4, 0xFC) else at + 3
                    f = bytes([op, target & 0xFF, target >> 8])
                body += f
            n = len(routines)
            body += bytes([0xED, 0x45]) if n % 16 == 7 else \
                bytes([0xED, 0x4D]) if n % 16 == 15 else bytes([0xC9])
            if pc + len(body) > hi:
                break
            image[pc:pc + len(body)] = body
            routines.append(pc)
            pc += len(body)

    # The entry: RET at 0000h, then a main routine that calls every routine
    # and finally jumps into the example's entry vector.
    image[0] = 0xC9
    pc = 1
    main = pc
    for r in routines:
        image[pc:pc + 3] = bytes([0xCD, r & 0xFF, r >> 8])
        pc += 3
    image[pc:pc + 3] = bytes([0xC3, EXAMPLE_AT & 0xFF, EXAMPLE_AT >> 8])
    pc += 3
    assert pc <= 0x0C00, hex(pc)

    # An address table of every routine, then text.
    table = 0xA000
    for i, r in enumerate(routines[:0x300]):
        image[table + 2 * i:table + 2 * i + 2] = bytes([r & 0xFF, r >> 8])
    table_end = table + 2 * min(len(routines), 0x300) - 1
    text = 0xA800
    words = b"The quick brown fox jumps over the lazy dog. \"Z88\" 1987!\r\n\x00"
    t = text
    while t + len(words) <= EXAMPLE_AT:
        image[t:t + len(words)] = words
        t += len(words)
    text_end = t - 1

    image[EXAMPLE_AT:EXAMPLE_AT + len(example)] = example
    for i in range(0xFF80, SIZE):
        image[i] = (i * 37) & 0xFF  # left void
    return image, {
        "main": main, "routines": len(routines), "table": [table, table_end],
        "text": [text, text_end], "example": EXAMPLE_AT,
    }


def rom_like(image, info):
    """The ROM-like image: the same code, but only the bundled example is
    reachable (0000h jumps to its entry vector); the call list of the main
    routine, the address table and the text are gone, so the generated
    routines are real code that no trace reaches and that is written as byte
    rows. The freed bytes are RET, so the restarts return at once."""
    rom = bytearray(image)
    ex = info["example"]
    rom[0:0x0C00] = bytes([0xC9]) * 0x0C00
    table = info["table"][0]
    rom[table:ex] = bytes([0xC9]) * (ex - table)
    rom[0:3] = bytes([0xC3, ex & 0xFF, ex >> 8])
    return rom


def main():
    example = open(sys.argv[1], "rb").read()
    image, info = build(example)
    open(sys.argv[2], "wb").write(image)
    if len(sys.argv) > 3:
        open(sys.argv[3], "wb").write(rom_like(image, info))
    print(json.dumps(info))


if __name__ == "__main__":
    main()
