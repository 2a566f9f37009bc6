#!/usr/bin/env python3
"""Times Corvane on a 64 KiB code image against independent disassemblers.

Usage: bench/run.py CORVANE_BINARY [RUNS]

Measures, each over RUNS runs (median and spread, peak resident memory):
  (a) a full scripted analysis: parse from the entry points, classify the
      table and the text by hand, write out.asm, quit;
  (b) writing out.asm for the unanalysed image (all void, byte rows);
  (c) saving the analysis to "collect" and restoring it;
and, on the same image, dz80 (tracing, with labels), z80dasm (with labels)
and binutils' objdump for the z80, printing the ratio Corvane (a) / peer.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TIME = "/usr/bin/time"
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run_once(argv, cwd, stdin_path=None):
    """Runs argv once; returns (seconds, peak KiB).

    The peak resident memory is read by GNU time, which starts the program
    from its own small process: a child forked from this Python interpreter
    would count the interpreter's memory as its own.
    """
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        status = subprocess.call([TIME, "-f", "%M", "-o", peak.name] + argv, cwd=cwd,
                                 stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        kib = int(peak.read().split()[-1])
    if stdin_path:
        stdin.close()
    if status != 0:
        raise SystemExit(f"{argv[0]} failed with status {status}")
    return elapsed, kib


def measure(name, argv, cwd, runs, stdin_path=None, prepare=None):
    times, peaks = [], []
    for _ in range(runs):
        if prepare:
            prepare()
        t, kib = run_once(argv, cwd, stdin_path)
        times.append(t)
        peaks.append(kib)
    med = statistics.median(times)
    print(f"{name:<34} median {med * 1000:8.2f} ms   min {min(times) * 1000:8.2f}"
          f"   max {max(times) * 1000:8.2f}   peak {max(peaks) / 1024:6.2f} MiB")
    return med, max(peaks)


def session(info):
    t0, t1 = info["table"]
    s0, s1 = info["text"]
    ex = info["example"]
    lines = [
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
    return lines


def main():
    if not os.access(TIME, os.X_OK):
        raise SystemExit("GNU time is needed to read the peak memory (Debian package time)")
    corvane = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    work = tempfile.mkdtemp(prefix="corvane-bench-")
    try:
        image = os.path.join(work, "image.bin")
        info = json.loads(subprocess.check_output(
            [sys.executable, os.path.join(HERE, "makeimage.py"),
             os.path.join(ROOT, "examples", "hello.bin"), image]))
        steps = session(info)
        scripts = {
            "analyse": steps + ["G", "Q"],
            "void": ["image.bin", "0", "G", "Q"],
            "save": steps + ["C", "Q"],
            "restore": ["C", "R", "Q"],
        }
        for name, lines in scripts.items():
            with open(os.path.join(work, name + ".in"), "w") as f:
                f.write("\n".join(lines) + "\n")
        collect = os.path.join(work, "collect")

        def no_collect():
            if os.path.exists(collect):
                os.remove(collect)

        print(f"Image: 64 KiB, {info['routines']} generated routines, runs: {runs}")
        _, a_mem = measure("(a) full analysis + G + Q", [corvane], work, runs,
                           os.path.join(work, "analyse.in"), no_collect)
        measure("(b) G of the unanalysed image", [corvane], work, runs,
                os.path.join(work, "void.in"), no_collect)
        no_collect()
        run_once([corvane], work, os.path.join(work, "save.in"))
        kept = open(collect, "rb").read()

        def keep_collect():
            with open(collect, "wb") as f:
                f.write(kept)

        measure("(c) restore + C + R + Q", [corvane], work, runs,
                os.path.join(work, "restore.in"), keep_collect)
        no_collect()

        peers = []
        if shutil.which("dz80"):
            dz = os.path.join(work, "peer.bin")
            shutil.copy(image, dz)
            peers.append(("dz80 -t (trace, labels)", ["dz80", "-t", "-b", "peer.bin"]))
        if shutil.which("z80dasm"):
            peers.append(("z80dasm -l (labels)", ["z80dasm", "-l", "-g", "0", "-o", "z.asm",
                                                  "image.bin"]))
        if shutil.which("z80-unknown-coff-objdump"):
            peers.append(("objdump -m z80", ["z80-unknown-coff-objdump", "-D", "-b", "binary",
                                             "-m", "z80", "image.bin"]))
        print()
        # Each peer runs in turn with the full analysis, run by run, so that
        # the ratio of a pair is taken under the same load of the machine.
        analyse = os.path.join(work, "analyse.in")
        for name, argv in peers:
            ratios, times, peaks = [], [], []
            for _ in range(runs):
                no_collect()
                ours, _ = run_once([corvane], work, analyse)
                theirs, kib = run_once(argv, work)
                ratios.append(ours / theirs)
                times.append(theirs)
                peaks.append(kib)
            print(f"{name:<34} median {statistics.median(times) * 1000:8.2f} ms   min "
                  f"{min(times) * 1000:8.2f}   max {max(times) * 1000:8.2f}   peak "
                  f"{max(peaks) / 1024:6.2f} MiB")
            print(f"{'':<34} ratio Corvane (a) / peer: median {statistics.median(ratios):5.2f}"
                  f"   min {min(ratios):5.2f}   max {max(ratios):5.2f}")
        print()
        print(f"Peak memory of the full analysis: {a_mem / 1024:.2f} MiB (goal: under 8 MiB)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
