#!/usr/bin/env python3
"""Measures Corvane on 64 KiB code images, side by side with independent
disassemblers, and how its cost grows with the size of the work.

Usage: bench/run.py CORVANE_BINARY [RUNS] [--no-growth] [--growth-only]
                    [--growth-scale K]

Image cases, each over RUNS runs (median time, instruction count when
valgrind is installed, peak resident memory):
  analyse  the benchmark image: a full scripted analysis (parse from the
           entry points, classify the table and the text by hand), G, Q;
  rom      a ROM-like image: the same real code, of which only the bundled
           example is reachable from 0000h, parsed from there, so that nearly
           all of it is written as byte rows; G, Q;
  void     G of the unanalysed benchmark image (all byte rows);
  restore  the analysis of "analyse" saved to "collect", restored, Q.
Names: G of "analyse" with a name at every label (read by I from a symbol
file) and a comment at about every hundredth line (by ;), against G of the
same analysis without them; each is the cost of G alone, the session with
G less the same session without it (goal: at most 1.5 times).
Each peer runs on both images, paired run by run with Corvane's case on the
same image so that a ratio is taken under the same load of the machine.

Listing: the full-screen view (L) of (a)'s analysis restored, in a pseudo-
terminal at 80x24 and at 200x60: the cost of drawing a whole screen (End and
Home in turn, each showing other lines), of going to an address with g, and
of opening the view; each as the session with the keys less the same session
without them (goal: a screen at most 2 M instructions).

Growth cases, each at four sizes (the largest is 8 times the smallest),
with the cost per item: the instructions (or, without valgrind, the time)
above the same session with no items, divided by the number of items.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TIME = "/usr/bin/time"
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MIB = 1024


def run_once(argv, cwd, stdin_path=None):
    """Runs argv once; returns (seconds, peak KiB, output).

    The peak resident memory is read by GNU time, which starts the program
    from its own small process: a child forked from this Python interpreter
    would count the interpreter's memory as its own.
    """
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        proc = subprocess.run([TIME, "-f", "%M", "-o", peak.name] + argv, cwd=cwd,
                              stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        elapsed = time.perf_counter() - start
        kib = int(peak.read().split()[-1])
    if stdin_path:
        stdin.close()
    if proc.returncode != 0:
        raise SystemExit(f"{argv[0]} failed with status {proc.returncode}")
    return elapsed, kib, proc.stdout


def instructions(argv, cwd, stdin_path=None):
    """Instructions executed by argv (callgrind), or None without valgrind."""
    if not shutil.which("valgrind"):
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".cg", dir=cwd) as out:
        stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out.name}"] + argv,
                       cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        if stdin_path:
            stdin.close()
        for line in out.read().splitlines():
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return None


def fmt_ir(n):
    if n is None:
        return "      -"
    return f"{n / 1e6:8.2f} M" if n < 1e10 else f"{n / 1e9:8.2f} G"


def write_lines(path, lines, tail=""):
    with open(path, "w", newline="") as f:
        f.write("\n".join(lines) + "\n" + tail)


# --- The image cases ------------------------------------------------------------

def analysis_steps(info):
    t0, t1 = info["table"]
    s0, s1 = info["text"]
    ex = info["example"]
    return [
        "image.bin", "0",
        "P", "P", f"{info['main']:X}",
        "P", "J", f"{ex:X}",
        "P", "A", f"{ex + 0x90:X}", f"{ex + 0x97:X}",
        "P", "A", f"{t0:X}", f"{t1:X}",
        "D", "S", f"{s0:X}", f"{s1:X}",
        "D", "A", f"{ex + 0xBC:X}", f"{ex + 0xBF:X}",
        "D", "S", f"{ex + 0xC0:X}", f"{ex + 0xD5:X}",
        "D", "S", f"{ex + 0xD6:X}", f"{ex + 0xDB:X}",
    ]


def rom_steps(info):
    ex = info["example"]
    return [
        "rom.bin", "0",
        "P", "P", "0",
        "P", "A", f"{ex + 0x90:X}", f"{ex + 0x97:X}",
    ]


class Case:
    def __init__(self, name, title, image, script, prepare=None):
        self.name, self.title, self.image = name, title, image
        self.script, self.prepare = script, prepare
        self.time = self.peak = self.ir = None


def measure_case(case, corvane, work, runs):
    times, peaks = [], []
    for _ in range(runs):
        case.prepare()
        t, kib, _ = run_once([corvane], work, case.script)
        times.append(t)
        peaks.append(kib)
    case.prepare()
    case.ir = instructions([corvane], work, case.script)
    case.time, case.peak = statistics.median(times), max(peaks)
    print(f"{case.title:<40} {case.time * 1000:8.2f} ms  {fmt_ir(case.ir)}"
          f"  {case.peak / MIB:6.2f} MiB  (min {min(times) * 1000:.2f}, max {max(times) * 1000:.2f} ms)")


def peer_table(image):
    """The installed peers with their command lines for one image. dz80
    writes its output beside its input, so it gets a copy of its own."""
    peers = []
    if shutil.which("dz80"):
        peers.append(("dz80 -t", ["dz80", "-t", "-b", "peer-" + image]))
    if shutil.which("z80dasm"):
        peers.append(("z80dasm -l", ["z80dasm", "-l", "-g", "0", "-o", "z.asm", image]))
    if shutil.which("z80-unknown-coff-objdump"):
        peers.append(("objdump -m z80", ["z80-unknown-coff-objdump", "-D", "-b", "binary",
                                         "-m", "z80", image]))
    return peers


def peer_note(name, output):
    if name.startswith("dz80"):
        if b"trace stack overflow" in output:
            return ("reported \"trace stack overflow\" and fell back to a plain disassembly "
                    "of the whole image: not a traced run")
        return "traced the code from its entry and disassembled it with labels"
    if name.startswith("z80dasm"):
        return "disassembled the whole image as code, with labels (no tracing, no data)"
    return "disassembled the whole image as code (no labels, no tracing, no data)"


def compare_peers(cases, corvane, work, runs):
    if not peer_table("image.bin"):
        print("No peer is installed (Debian packages d52, z80dasm, binutils-z80).")
        return
    print()
    print("Peers on the same image, each run paired with Corvane's case "
          "(ratio = Corvane time / peer time):")
    for case in cases:
        for pname, argv in peer_table(case.image):
            _, _, out = run_once(argv, work)
            ir = instructions(argv, work)
            print(f"  {pname} on {case.image}: {peer_note(pname, out)}")
            ratios, times, peaks = [], [], []
            for _ in range(runs):
                case.prepare()
                ours, _, _ = run_once([corvane], work, case.script)
                theirs, kib, _ = run_once(argv, work)
                ratios.append(ours / theirs)
                times.append(theirs)
                peaks.append(kib)
            ir_ratio = f"{case.ir / ir:5.2f}" if ir and case.ir else "    -"
            print(f"    vs ({case.name[0]}) peer {statistics.median(times) * 1000:8.2f} ms "
                  f"{fmt_ir(ir)} {max(peaks) / MIB:6.2f} MiB   time ratio median "
                  f"{statistics.median(ratios):5.2f} (min {min(ratios):4.2f}, max {max(ratios):4.2f})"
                  f"   instruction ratio {ir_ratio}")


def image_cases(corvane, work, runs):
    image = os.path.join(work, "image.bin")
    rom = os.path.join(work, "rom.bin")
    info = json.loads(subprocess.check_output(
        [sys.executable, os.path.join(HERE, "makeimage.py"),
         os.path.join(ROOT, "examples", "hello.bin"), image, rom]))
    for name in ("image.bin", "rom.bin"):
        shutil.copy(os.path.join(work, name), os.path.join(work, "peer-" + name))
    collect = os.path.join(work, "collect")

    def no_collect():
        if os.path.exists(collect):
            os.remove(collect)

    scripts = {
        "analyse": analysis_steps(info) + ["G", "Q"],
        "rom": rom_steps(info) + ["G", "Q"],
        "void": ["image.bin", "0", "G", "Q"],
        "parse": analysis_steps(info) + ["Q"],
        "html": analysis_steps(info) + ["H", "Q"],
        "save": analysis_steps(info) + ["C", "Q"],
        "restore": ["Q"],
        "start": ["image.bin", "0", "Q"],
        "explore": ["image.bin", "0", "E", "Q"],
        "start8": ["image8.bin", "0", "Q"],
        "explore8": ["image8.bin", "0", "E", "Q"],
    }
    # The first 8 KiB of the image, for E's cost at a smaller size.
    with open(image, "rb") as f:
        first = f.read(0x2000)
    with open(os.path.join(work, "image8.bin"), "wb") as f:
        f.write(first)
    for name, lines in scripts.items():
        write_lines(os.path.join(work, name + ".in"), lines)
    no_collect()
    run_once([corvane], work, os.path.join(work, "save.in"))
    kept = open(collect, "rb").read()

    def keep_collect():
        with open(collect, "wb") as f:
            f.write(kept)

    cases = [
        Case("analyse", "(a) full analysis + G, benchmark image", "image.bin",
             os.path.join(work, "analyse.in"), no_collect),
        Case("rom", "(r) ROM-like image: parse from 0 + G", "rom.bin",
             os.path.join(work, "rom.in"), no_collect),
        Case("void", "(b) G of the unanalysed image", "image.bin",
             os.path.join(work, "void.in"), no_collect),
        Case("restore", "(c) restore of (a)'s collect + Q", "image.bin",
             os.path.join(work, "restore.in"), keep_collect),
    ]
    parse = Case("parse", "(p) full analysis alone", "image.bin",
                 os.path.join(work, "parse.in"), no_collect)
    html = Case("html", "(h) full analysis + H (out.html)", "image.bin",
                os.path.join(work, "html.in"), no_collect)
    explore = [Case(name, title, image_name, os.path.join(work, name + ".in"), no_collect)
               for name, title, image_name in (
                   ("start", "(s) start-up alone, benchmark image", "image.bin"),
                   ("explore", "(e) E alone, benchmark image", "image.bin"),
                   ("start8", "(s8) start-up alone, its first 8 KiB", "image8.bin"),
                   ("explore8", "(e8) E alone, its first 8 KiB", "image8.bin"))]
    print(f"Image: 64 KiB, {info['routines']} generated routines, runs: {runs}")
    print(f"{'case':<40} {'median':>11}  {'instr.':>10}  {'peak':>10}")
    for case in cases + [parse, html] + explore:
        measure_case(case, corvane, work, runs)
    start, e64, start8, e8 = explore
    spent = e64.time - start.time
    line = f"E beyond start-up on 64 KiB: {spent * 1000:.2f} ms"
    if e64.ir and start.ir:
        line += f", {fmt_ir(e64.ir - start.ir).strip()} instructions"
        if e8.ir and start8.ir and e8.ir > start8.ir:
            per64 = (e64.ir - start.ir) / 64
            per8 = (e8.ir - start8.ir) / 8
            line += f"; per KiB at 64 KiB / at 8 KiB: {per64 / per8:.2f}"
    print(line + f", peak {e64.peak / MIB:.2f} MiB (goals: 0.5 s, 100 M, 16 MiB, linear)")
    page = os.path.getsize(os.path.join(work, "out.html"))
    print(f"out.html of (h): {page / 1e6:.2f} MB (goal: under 10 MB)")
    if parse.ir and html.ir and cases[0].ir:
        ratio = (html.ir - parse.ir) / (cases[0].ir - parse.ir)
        print(f"H / G beyond the analysis, in instructions: {ratio:.2f} (goal: under 3)")
    ratio = (html.time - parse.time) / max(cases[0].time - parse.time, 1e-9)
    print(f"H / G beyond the analysis, in median time: {ratio:.2f}")
    names_case(corvane, work, info)
    keep_collect()
    listing_case(corvane, work, info)
    compare_peers(cases[:2], corvane, work, runs)
    no_collect()
    return cases


def names_case(corvane, work, info):
    """G with a name at every label and a comment at every hundredth line,
    against G without them, both as the cost of G alone: the session with G
    less the same session without it."""
    no_collect = lambda: os.path.exists(os.path.join(work, "collect")) and os.remove(
        os.path.join(work, "collect"))
    plain = analysis_steps(info)
    write_lines(os.path.join(work, "plain-g.in"), plain + ["G", "Q"])
    no_collect()
    run_once([corvane], work, os.path.join(work, "plain-g.in"))
    source = open(os.path.join(work, "out.asm"), "rb").read().decode("latin-1").split("\r\n")
    labels = [line[1:7] for line in source if re.match(r"\.L_[0-9A-F]{4}\b", line)]
    with open(os.path.join(work, "names.sym"), "w", newline="") as f:
        for label in labels:
            f.write(f"r{label[2:]} EQU ${label[2:]}\n")
    every = max(1, round(len(labels) * 100 / max(1, len(source))))
    comments = []
    for label in labels[::every]:
        comments += [";", label[2:], f"what the code at {label[2:]} does"]
    named = plain + ["I", "names.sym"] + comments
    cases = {}
    for name, lines in (("plain", plain), ("named", named)):
        write_lines(os.path.join(work, name + ".in"), lines + ["Q"])
        write_lines(os.path.join(work, name + "-g.in"), lines + ["G", "Q"])
        cost = []
        for script in (name + ".in", name + "-g.in"):
            no_collect()
            ir = instructions([corvane], work, os.path.join(work, script))
            if ir is None:
                times = []
                for _ in range(5):
                    no_collect()
                    times.append(run_once([corvane], work, os.path.join(work, script))[0])
                ir = statistics.median(times)
            cost.append(ir)
        cases[name] = cost[1] - cost[0]
    unit = "instructions" if shutil.which("valgrind") else "s"
    print(f"(n) G with {len(labels)} names, one at every label, and {len(comments) // 3} comments "
          f"(one per {every} labels, about every hundredth line): {cases['named']:.0f} {unit}, "
          f"without them {cases['plain']:.0f}: ratio {cases['named'] / cases['plain']:.2f} (goal: at most 1.5)")
    no_collect()


# --- The listing ---------------------------------------------------------------

def pty_session(argv, cwd, rows, cols, phases):
    """Runs argv in a new pseudo-terminal of rows x cols; each phase is the
    bytes to type and the pattern (bytes) to wait for behind what was read
    so far.
    Returns the program's exit status."""
    import fcntl
    import pty
    import select
    import struct
    import termios
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    env = dict(os.environ, TERM="xterm")
    env.pop("LINES", None)
    env.pop("COLUMNS", None)

    def setup():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen(argv, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                            preexec_fn=setup, env=env, close_fds=True)
    os.close(slave)
    seen = b""

    def read_until(text, start, timeout=600):
        nonlocal seen
        end = time.monotonic() + timeout
        while not re.search(text, seen[start:]):
            if time.monotonic() > end:
                raise SystemExit(f"listing benchmark: {text!r} never came")
            r, _, _ = select.select([master], [], [], 1.0)
            if r:
                try:
                    data = os.read(master, 1 << 16)
                except OSError:
                    data = b""
                if not data:
                    raise SystemExit(f"listing benchmark: the program ended before {text!r}")
                seen += data

    for keys, awaited in phases:
        start = len(seen)
        os.write(master, keys)
        read_until(awaited, start)
    status = proc.wait()
    os.close(master)
    return status


def listing_case(corvane, work, info):
    if not shutil.which("valgrind"):
        print("(l) listing: needs valgrind for its instruction counts")
        return
    import curses
    curses.setupterm("xterm", os.open(os.devnull, os.O_WRONLY))
    home, end, enter = curses.tigetstr("khome"), curses.tigetstr("kend"), b"\r"
    pairs = 20
    goes = [f"{a:04X}".encode() for a in range(0x0C00, 0xFFFF, 0x0C00)]
    # The view's status line: the menu's share ends in a full stop.
    view = (b"L", rb"% resolved[^.]")
    end_session = (b"Q", rb"ended\.")

    def measure(rows, cols, keys):
        out = os.path.join(work, "listing.cg")
        phases = [(b"", rb"Q\)uit"), view, (keys + b"q", rb"Q\)uit"), end_session]
        status = pty_session(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", corvane],
                             work, rows, cols, phases)
        if status != 0:
            raise SystemExit(f"listing benchmark: status {status}")
        for line in open(out).read().splitlines():
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
        return None

    def measure_without_view():
        out = os.path.join(work, "listing.cg")
        pty_session(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", corvane], work, 24, 80,
                    [(b"", rb"Q\)uit"), end_session])
        for line in open(out).read().splitlines():
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
        return None

    plain = measure_without_view()
    for rows, cols in ((24, 80), (60, 200)):
        opened = measure(rows, cols, b"")
        screens = measure(rows, cols, (end + home) * pairs)
        went = measure(rows, cols, b"".join(b"g" + a + enter for a in goes))
        per_screen = (screens - opened) / (2 * pairs)
        per_go = (went - opened) / len(goes)
        print(f"(l) listing at {cols}x{rows}: a whole screen {per_screen / 1e6:.3f} M instructions "
              f"(goal: at most 2 M), g to an address {per_go / 1e6:.3f} M, "
              f"opening the view {(opened - plain) / 1e6:.2f} M")


# --- The growth cases -----------------------------------------------------------

def collect_text(name, areas):
    """A collect file of the given local areas and nothing else."""
    out = ["; File:", "{" + name + "}", "", "; Local Areas:", "{"]
    for i in range(0, len(areas), 4):
        out.append(", ".join(f"(${s:04X}, ${e:04X} {k})" for s, e, k in areas[i:i + 4]))
    out += ["}", "", "; External Areas:", "{", "}", ""]
    for heading in ("Local Label References", "External Label References",
                    "Local Data References", "External Data References"):
        out += [f"; {heading}:", "{", "}", ""]
    out += ["; Include files referenced in code:", "{"]
    out += ["\t0 ; 'x.def'"] * 20
    out += ["}", ""]
    return "\r\n".join(out)


def write_image(work, image):
    with open(os.path.join(work, "image.bin"), "wb") as f:
        f.write(image)


def growth_restore(work, n):
    """Restore of a collect file with n alternating areas over 64 KiB."""
    write_image(work, bytes(0x10000))
    size = 0x10000 // max(n, 1)
    areas = [(i * size, i * size + size - 1, "program" if i % 2 == 0 else "void") for i in range(n)]
    with open(os.path.join(work, "collect"), "w", newline="") as f:
        f.write(collect_text("image.bin", areas))
    write_lines(os.path.join(work, "in"), ["Q"])


def growth_define(work, n):
    """n D commands, each one byte of program code, spread over 64 KiB."""
    write_image(work, bytes(0x10000))
    step = 0x10000 // max(n, 1)
    lines = ["image.bin", "0"]
    for i in range(n):
        lines += ["D", "P", f"{i * step:X}", f"{i * step:X}"]
    write_lines(os.path.join(work, "in"), lines + ["Q"])


def growth_table(work, n):
    """P then A over a table of n entries, each to a one-byte routine (RET)."""
    image = bytearray(0x10000)
    step = 0x8000 // max(n, 1)
    for i in range(n):
        image[i * step] = 0xC9
        image[0x8000 + 2 * i] = (i * step) & 0xFF
        image[0x8000 + 2 * i + 1] = (i * step) >> 8
    write_image(work, image)
    lines = ["image.bin", "0"]
    if n:
        lines += ["P", "A", "8000", f"{0x8000 + 2 * n - 1:X}"]
    write_lines(os.path.join(work, "in"), lines + ["Q"])


def growth_find(work, n):
    """F with n matches; each match's memory view is left with ESC."""
    image = bytearray(0x10000)
    step = 0x10000 // max(n, 1)
    for i in range(n):
        image[i * step] = 0xAA
    write_image(work, image)
    write_lines(os.path.join(work, "in"), ["image.bin", "0", "F", "AA", "0"], "\x1b" * n + "Q\n")


GROWTH = [
    ("restore of a collect with N alternating areas", growth_restore, [8192, 16384, 32768, 65536]),
    ("N D commands in one session", growth_define, [4000, 8000, 16000, 32000]),
    ("P then A over an N-entry table", growth_table, [2000, 4000, 8000, 16000]),
    ("F with N matches", growth_find, [8192, 16384, 32768, 65536]),
]


def growth_cases(corvane, scale):
    use_ir = shutil.which("valgrind") is not None
    unit = "instructions" if use_ir else "ns"
    print()
    print(f"Growth: cost per item ({unit} above the same session with no items, per item);"
          f" the last column is largest / smallest (goal: at most 1.5)")
    results = []
    for title, make, sizes in GROWTH:
        sizes = [max(1, s // scale) for s in sizes]
        costs, peaks, totals = [], [], []
        base = None
        for n in [0] + sizes:
            work = tempfile.mkdtemp(prefix="corvane-growth-")
            try:
                make(work, n)
                inp = os.path.join(work, "in")
                t, kib, _ = run_once([corvane], work, inp)
                if use_ir:
                    value = instructions([corvane], work, inp)
                else:
                    value = t * 1e9
            finally:
                shutil.rmtree(work, ignore_errors=True)
            if n == 0:
                base = value
                continue
            totals.append(value)
            costs.append((value - base) / n)
            peaks.append(kib)
        ratio = costs[-1] / costs[0] if costs[0] > 0 else float("inf")
        cells = "  ".join(f"{n:>6}: {c:10.0f}" for n, c in zip(sizes, costs))
        print(f"  {title:<47} {cells}   x{ratio:5.2f}")
        print(f"  {'':<47} largest: {fmt_ir(totals[-1]) if use_ir else f'{totals[-1] / 1e6:.1f} ms'}"
              f" in all, peak {max(peaks) / MIB:.2f} MiB")
        results.append((title, sizes, costs, ratio, max(peaks)))
    return results


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    flags = [a for a in sys.argv[1:] if a.startswith("--")]
    if not os.access(TIME, os.X_OK):
        raise SystemExit("GNU time is needed to read the peak memory (Debian package time)")
    corvane = os.path.abspath(args[0])
    runs = int(args[1]) if len(args) > 1 else 15
    scale = 1
    for f in flags:
        m = re.match(r"--growth-scale=(\d+)$", f)
        if m:
            scale = int(m.group(1))
    if not shutil.which("valgrind"):
        print("valgrind is not installed: no instruction counts; growth is timed instead.")
    peaks = []
    if "--growth-only" not in flags:
        work = tempfile.mkdtemp(prefix="corvane-bench-")
        try:
            peaks += [c.peak for c in image_cases(corvane, work, runs)]
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if "--no-growth" not in flags:
        peaks += [r[4] for r in growth_cases(corvane, scale)]
    print()
    print(f"Largest peak memory of all cases: {max(peaks) / MIB:.2f} MiB (goal: under 8 MiB)")


if __name__ == "__main__":
    main()
