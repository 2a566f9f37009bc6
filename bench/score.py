#!/usr/bin/env python3
"""Scores Corvane's classification on the measuring corpus (bench/corpus.py).

Usage: bench/score.py CORVANE_BINARY [--detail PROGRAM]

Each program is analysed twice in a directory of its own: once from the
entry points a loader knows (the JP vector at the origin, or the origin),
and once by E)xplore alone. The areas saved to collect are compared with
the known class of every byte. Printed per program and in total, for both:
  code      code bytes called code (share of the code bytes)
  data>c    data bytes called code (share of the data bytes)
  code>d    code bytes called data (share of the code bytes)
  void      bytes left void (share of all bytes)
  strings   string bytes found as strings (share of the string bytes)
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402

DATA_KINDS = {"addrtable", "string", "data", "nop", "mth"}
GOALS = "goals with E: code >= 95%, data>c <= 1%, strings >= 90%, void <= 5%"


def local_areas(collect_text):
    body = collect_text.split("; Local Areas:", 1)[1].split("}", 1)[0]
    return [(int(a, 16), int(b, 16), kind)
            for a, b, kind in re.findall(r"\(\$([0-9A-F]+), \$([0-9A-F]+) (\w+)\)", body)]


def classify(corvane, program, keys, work):
    """Runs one session on the program; the kind of each of its bytes."""
    where = tempfile.mkdtemp(dir=work)
    with open(os.path.join(where, "p.bin"), "wb") as f:
        f.write(program.image)
    script = "\n".join(keys + ["C", "Q"]) + "\n"
    options = [] if program.platform == "z88" else ["--platform", program.platform]
    proc = subprocess.run([corvane] + options + ["p.bin", f"{program.origin:X}"], cwd=where, input=script.encode(),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if proc.returncode != 0:
        raise SystemExit(f"{program.name}: corvane ended with status {proc.returncode}")
    with open(os.path.join(where, "collect"), encoding="latin-1") as f:
        areas = local_areas(f.read())
    kinds = ["void"] * len(program.image)
    for start, end, kind in areas:
        for a in range(start, end + 1):
            kinds[a - program.origin] = kind
    return kinds


def entry_keys(program):
    """The entries a loader knows: the JP vector at the origin, an MSX
    cartridge's init routine, or the origin."""
    if program.platform == "msx" and program.image[:2] == b"AB":
        init = program.image[2] | program.image[3] << 8
        return ["P", "P", f"{init:X}"]
    if program.image[0] == 0xC3:
        return ["P", "J", f"{program.origin:X}"]
    return ["P", "P", f"{program.origin:X}"]


class Tally:
    def __init__(self):
        self.code = self.data = self.strings = self.total = 0
        self.code_code = self.data_code = self.code_data = self.void = self.string_found = 0

    def add(self, truth, kinds):
        for t, k in zip(truth, kinds):
            self.total += 1
            if k == "void":
                self.void += 1
            if t == corpus.CODE:
                self.code += 1
                self.code_code += k == "program"
                self.code_data += k in DATA_KINDS
            else:
                self.data += 1
                self.data_code += k == "program"
                if t == corpus.STRING:
                    self.strings += 1
                    self.string_found += k == "string"

    def figures(self):
        def share(n, d):
            return 100.0 * n / d if d else 0.0
        return (share(self.code_code, self.code), share(self.data_code, self.data),
                share(self.code_data, self.code), share(self.void, self.total),
                share(self.string_found, self.strings))

    def merge(self, other):
        for k, v in vars(other).items():
            setattr(self, k, getattr(self, k) + v)


def row(name, size, entry, explore):
    cells = " ".join(f"{v:6.1f}" for v in entry.figures())
    if explore is not None:
        cells += "  |" + " ".join(f"{v:6.1f}" for v in explore.figures())
    return f"{name:<10} {size:6} {cells}"


def has_explore(corvane):
    proc = subprocess.run([corvane, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return b"--explore" in proc.stdout


def detail(corvane, name):
    """Lists where E)xplore's kinds and the known classes differ."""
    def wrong(t, k):
        return k == "void" or (t == corpus.CODE) != (k == "program") or (t == corpus.STRING) != (k == "string")
    with tempfile.TemporaryDirectory(prefix="corvane-corpus-") as work:
        for program in corpus.build_corpus(work):
            if program.name != name:
                continue
            kinds = classify(corvane, program, ["E"], work)
            pairs = list(zip(program.truth, kinds))
            i = 0
            while i < len(pairs):
                j = i
                while j + 1 < len(pairs) and pairs[j + 1] == pairs[i]:
                    j += 1
                if wrong(*pairs[i]):
                    print(f"{program.origin + i:04X}-{program.origin + j:04X}  "
                          f"known {pairs[i][0]}  called {pairs[i][1]}")
                i = j + 1


def main():
    if len(sys.argv) == 4 and sys.argv[2] == "--detail":
        detail(os.path.abspath(sys.argv[1]), sys.argv[3])
        return
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    corvane = os.path.abspath(sys.argv[1])
    explore = has_explore(corvane)
    heads = "  code data>c code>d   void strings"
    print("Corpus: entry points only" + (" | E)xplore" if explore else " (no E)xplore in this build)"))
    print(f"{'program':<10} {'bytes':>6} {heads}" + (f"  |{heads}" if explore else ""))
    with tempfile.TemporaryDirectory(prefix="corvane-corpus-") as work:
        total_entry, total_explore = Tally(), Tally()
        size = 0
        for program in corpus.build_corpus(work):
            entry = Tally()
            entry.add(program.truth, classify(corvane, program, entry_keys(program), work))
            total_entry.merge(entry)
            found = None
            if explore:
                found = Tally()
                found.add(program.truth, classify(corvane, program, ["E"], work))
                total_explore.merge(found)
            size += len(program.image)
            print(row(program.name, len(program.image), entry, found))
        print(row("total", size, total_entry, total_explore if explore else None))
    print(GOALS)


if __name__ == "__main__":
    main()
