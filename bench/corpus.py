#!/usr/bin/env python3
"""Builds the measuring corpus: programs with a known class for every byte.

The sources are in bench/corpus/: C programs (*.c), compiled with sdcc for
the Z80 behind the start-up code crt0.s and linked, whose linked listings
(.rst) say what each byte is; and assembler programs (*.asm), assembled with
pasmo, whose listing (-d) gives the bytes of each statement, matched in
order with the statements of the source. An assembler program whose first
line is "; platform: NAME" runs on that machine (corvane --platform NAME).

Each byte of a program is one of
  code    an instruction's byte;
  data    any other byte (tables, fill, numbers);
  string  text: the bytes of a string literal (.ascii, a DEFM or DEFB with a
          quoted text) with its terminator; strings count as data too.

build_corpus(workdir) gives one Program per source.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
C_ORIGIN = 0x4000
C_DATA = 0xC000

CODE, DATA, STRING = "c", "d", "s"


class Program:
    def __init__(self, name, origin, image, truth, platform="z88"):
        self.name, self.origin, self.image, self.truth = name, origin, image, truth
        # truth[i] is the class of image[i]
        self.platform = platform  # the machine it runs on (--platform)


def read_ihx(path):
    memory = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line.startswith(":"):
                continue
            raw = bytes.fromhex(line[1:])
            count, addr, kind = raw[0], raw[1] << 8 | raw[2], raw[3]
            if kind == 0:
                for i in range(count):
                    memory[addr + i] = raw[4 + i]
    return memory


RST_LINE = re.compile(r"^ {6}([0-9A-F]{6}) ")
RST_MORE = re.compile(r"^ {13}([0-9A-F]{2}(?: [0-9A-F]{2})*)\s*$")


def statement_of(source):
    """The statement of a listing line's source text, without its comment
    and its labels."""
    text = source.split(";", 1)[0].strip()
    while True:
        m = re.match(r"^[A-Za-z0-9_$.]+::?\s*", text)
        if not m or not m.group(0).rstrip().endswith(":"):
            break
        text = text[m.end():]
    return text


def rst_classes(path, classes):
    """Adds the class of every byte listed in a linked .rst listing."""
    last = None       # class of the statement whose bytes are being listed
    after_text = False
    addr = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            m = RST_LINE.match(line)
            if m:
                addr = int(m.group(1), 16)
                field = line[13:33]
                source = line.split("\t", 1)[1] if "\t" in line else ""
                stmt = statement_of(source)
                hexes = field.split()
                if not all(re.fullmatch(r"[0-9A-F]{2}", h) for h in hexes):
                    hexes = []
                if not hexes:
                    if stmt and not stmt.startswith("."):
                        after_text = False
                    if line.split("\t", 1)[-1].strip().endswith(":"):
                        after_text = False
                    continue
                op = stmt.split()[0].lower() if stmt else ""
                if op in (".ascii", ".str", ".asciz", ".strz"):
                    last, after_text = STRING, True
                elif op in (".db", ".byte", ".fcb") and after_text:
                    last = STRING
                elif op.startswith("."):
                    last, after_text = DATA, False
                else:
                    last, after_text = CODE, False
                for i in range(len(hexes)):
                    classes[addr + i] = last
                addr += len(hexes)
                continue
            m = RST_MORE.match(line)
            if m and addr is not None and last is not None:
                hexes = m.group(1).split()
                for i in range(len(hexes)):
                    classes[addr + i] = last
                addr += len(hexes)
    return classes


def header_end(path):
    """The address after the last byte of the absolute start-up header, from
    the assembler's listing (relocated bytes are marked with r there)."""
    end = C_ORIGIN
    with open(path) as f:
        for line in f:
            if ".area _HOME" in line:
                break
            m = RST_LINE.match(line)
            if m:
                hexes = [h for h in re.split(r"[ r]", line[13:33]) if re.fullmatch(r"[0-9A-F]{2}", h)]
                end = max(end, int(m.group(1), 16) + len(hexes))
    return end


def build_c(name, work):
    src = os.path.join(CORPUS, name + ".c")
    out = os.path.join(work, name)
    os.makedirs(out, exist_ok=True)
    run(["sdasz80", "-plosgffw", os.path.join(out, "crt0.rel"), os.path.join(CORPUS, "crt0.s")], out)
    run(["sdcc", "-mz80", "-c", src, "-o", os.path.join(out, name + ".rel")], out)
    # The compiled code follows the start-up header without a gap.
    code = header_end(os.path.join(out, "crt0.lst"))
    run(["sdcc", "-mz80", "--no-std-crt0", f"--code-loc", f"0x{code:04X}",
         "--data-loc", f"0x{C_DATA:04X}", "-Wl-u", "crt0.rel", name + ".rel",
         "-o", name + ".ihx"], out)
    memory = read_ihx(os.path.join(out, name + ".ihx"))
    classes = {}
    rst_classes(os.path.join(out, "crt0.rst"), classes)
    rst_classes(os.path.join(out, name + ".rst"), classes)
    end = max(a for a in memory if a < C_DATA)
    image, truth = bytearray(), []
    for a in range(C_ORIGIN, end + 1):
        if a in memory:
            image.append(memory[a])
            # Bytes that no listing names are the library's routines
            # (multiplication, division, the call through HL): code.
            truth.append(classes.get(a, CODE))
        else:
            image.append(0)   # the gap behind the start-up header
            truth.append(DATA)
    return Program(name, C_ORIGIN, bytes(image), truth)


PASMO_LINE = re.compile(r"^([0-9A-F]{4}):([0-9A-F]*)(?:\t(.*))?$")
DATA_WORDS = ("defb", "defm", "defw", "defs", "db", "dw", "ds", "dm")


def source_statements(path):
    """The statements of an assembler source that give bytes, in order:
    (class of its bytes) per statement."""
    stmts = []
    with open(path) as f:
        for line in f:
            text = strip_comment(line).strip()
            m = re.match(r"^[A-Za-z_][A-Za-z0-9_]*:", text)
            if m:
                text = text[m.end():].strip()
            elif line[:1] not in (" ", "\t") and text:
                # a label without a colon
                parts = text.split(None, 1)
                text = parts[1] if len(parts) > 1 else ""
            if not text:
                continue
            word = text.split()[0].lower()
            if word in ("org", "equ", "end") or (len(text.split()) > 1 and text.split()[1].lower() == "equ"):
                continue
            if word in DATA_WORDS:
                stmts.append(STRING if '"' in text else DATA)
            else:
                stmts.append(CODE)
    return stmts


def strip_comment(line):
    out, quote = [], None
    for ch in line:
        if quote:
            if ch == quote:
                quote = None
        elif ch in "\"'":
            quote = ch
        elif ch == ";":
            break
        out.append(ch)
    return "".join(out)


def build_asm(name, work):
    src = os.path.join(CORPUS, name + ".asm")
    out = os.path.join(work, name)
    os.makedirs(out, exist_ok=True)
    binary = os.path.join(out, name + ".bin")
    listing = run(["pasmo", "-d", src, binary], out)
    entries = []   # (address, bytes) of each statement that gives bytes
    for line in listing.splitlines():
        m = PASMO_LINE.match(line)
        if not m or not m.group(2):
            continue
        addr, data = int(m.group(1), 16), bytes.fromhex(m.group(2))
        if m.group(3) is None and entries and entries[-1][0] + len(entries[-1][1]) == addr:
            entries[-1] = (entries[-1][0], entries[-1][1] + data)
        else:
            entries.append((addr, data))
    stmts = source_statements(src)
    if len(stmts) != len(entries):
        raise SystemExit(f"{name}: {len(stmts)} statements but {len(entries)} listed")
    with open(binary, "rb") as f:
        image = f.read()
    origin = entries[0][0]
    with open(src) as f:
        first = f.readline()
    m = re.match(r";\s*platform:\s*(\w+)", first)
    truth = [DATA] * len(image)
    for cls, (addr, data) in zip(stmts, entries):
        for i in range(len(data)):
            truth[addr - origin + i] = cls
    return Program(name, origin, image, truth, m.group(1) if m else "z88")


def run(argv, cwd):
    proc = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if proc.returncode != 0:
        raise SystemExit(f"{' '.join(argv)} failed:\n{proc.stdout}")
    return proc.stdout


def build_corpus(work):
    programs = []
    for entry in sorted(os.listdir(CORPUS)):
        stem, ext = os.path.splitext(entry)
        if ext == ".c":
            programs.append(build_c(stem, work))
        elif ext == ".asm":
            programs.append(build_asm(stem, work))
    return programs


if __name__ == "__main__":
    import tempfile
    with tempfile.TemporaryDirectory() as work:
        for p in build_corpus(work):
            counts = {k: p.truth.count(k) for k in (CODE, DATA, STRING)}
            print(f"{p.name:<10} {p.origin:04X} {len(p.image):6} bytes  {counts}")
