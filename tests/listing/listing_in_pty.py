#!/usr/bin/env python3
"""The full-screen listing in a real pseudo-terminal, its screen read
through pyte (Debian's python3-pyte).

Usage: listing_in_pty.py CORVANE_BINARY SOURCE_DIR

- The example analysis of the README is made entirely inside the view
  (parse the vector, mark and parse the handler table, mark and define the
  text table, define the two strings, name the two routines, comment a line
  and undo it once); G afterwards writes the same out.asm as the README's
  session with names (examples/hello.names.out.asm).
- The screen holds the lines of out.asm, with their addresses, bytes and
  area letters, at 80x24, at 200x60 and after a resize, and the status line
  says where the cursor is.
- Enter follows an operand, Backspace goes back, x lists the references
  and Enter there goes to one, / and n find bytes and text.
- e runs E)xplore, and u takes it back.
- q, Ctrl-Z and fg, Ctrl-C, SIGHUP and SIGTERM leave the terminal's
  settings as they were before the program started; the ways that end the
  program, and a terminal closed under the view, leave the unsaved work in
  collect.rescue.
"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile

try:
    import pyte  # noqa: F401
except ImportError:
    system = "/usr/bin/python3"
    if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
        os.execv(system, [system] + sys.argv)
    print("the listing's terminal tests need Debian's python3-pyte: apt-get install python3-pyte")
    sys.exit(1)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyscreen import KEYS, PtyProgram  # noqa: E402

PREFIX = 20  # address, cursor or mark sign, area letter, bytes
LETTER = 5
BYTES = slice(7, 19)
TAB = 4
ORG = 0xC000

failures = []


def check(ok, what, screen=None):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)
        if screen is not None:
            print(screen.text())


def done(p):
    """Ends the program's terminal; a sanitizer's report on it is a failure."""
    check(b"Sanitizer" not in p.raw and b"runtime error:" not in p.raw, "no sanitizer report on the terminal")
    p.close()


def expand(line):
    out = ""
    for c in line:
        if c == "\t":
            out += " "
            while len(out) % TAB:
                out += " "
        else:
            out += c
    return out


class View:
    """Keys for the listing, each waited for until the screen shows it."""

    def __init__(self, program):
        self.p = program

    def rows(self):
        return self.p.screen.display[:-2]

    def status(self):
        return self.p.screen.display[-2]

    def message(self):
        return self.p.screen.display[-1]

    def wait_status(self, needle):
        ok = self.p.wait_for(lambda p: needle in p.screen.display[-2])
        check(ok, f"status line shows {needle!r}", self.p)
        return ok

    def wait_message(self, needle):
        ok = self.p.wait_for(lambda p: needle in p.screen.display[-1])
        check(ok, f"message line shows {needle!r}", self.p)
        return ok

    def go(self, addr):
        self.p.send("g")
        self.wait_message("Go to address (hex): ")
        self.p.send(addr + "\r")
        self.wait_status(f" {int(addr.rstrip('hH').lstrip('$'), 16):04X}h")

    def key(self, data, message=None):
        self.p.send(data)
        if message:
            self.wait_message(message)
        else:
            self.p.quiet(0.15)


def check_rows(view, source, code, where):
    """Every listing row is a line of out.asm in order, behind its address,
    its first four bytes (then +) and an area letter; returns the index in
    source of the first row's line."""
    rows = [r for r in view.rows()]
    width = len(rows[0])
    texts = [r[PREFIX:].rstrip() for r in rows]
    cut = [expand(line)[:width - PREFIX].rstrip() for line in source]
    first = None
    for start in range(len(cut)):
        window = cut[start:start + len(texts)]
        window += [""] * (len(texts) - len(window))
        if window == texts:
            first = start
            break
    check(first is not None, f"{where}: the rows are consecutive lines of out.asm", view.p)
    for r in rows:
        head = r[:PREFIX]
        if head[:4].strip() == "":
            continue
        addr = int(head[:4], 16)
        shown = head[BYTES].rstrip()
        if shown:
            more = shown.endswith("+")
            values = shown.rstrip("+").split()
            expected = [f"{b:02X}" for b in code[addr - ORG:addr - ORG + len(values)]]
            check(values == expected, f"{where}: bytes of {addr:04X} are {expected}, shown {values}")
            check(not more or len(values) == 4, f"{where}: + only after four bytes at {addr:04X}")
        check(head[LETTER] in "vpasdnm", f"{where}: area letter of {addr:04X} ({head[LETTER]!r})")
    return first


@contextlib.contextmanager
def example_dir(src):
    """A temporary directory holding the example's code file, removed after."""
    work = tempfile.mkdtemp(prefix="corvane-listing-")
    try:
        shutil.copy(os.path.join(src, "examples", "hello.bin"), work)
        yield work
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_example_session(binary, src, work):
    """The README's session, scripted, in work: its collect and out.asm."""
    with open(os.path.join(src, "examples", "hello.session"), "rb") as session:
        subprocess.run([binary], cwd=work, stdin=session, stdout=subprocess.DEVNULL, check=True)


def start_view(binary, work, rows, cols, args):
    p = PtyProgram([binary] + args, work, rows=rows, cols=cols)
    check(p.wait_text("Q)uit"), "the menu comes up", p)
    p.send("L")
    check(p.wait_for(lambda q: "resolved" in q.screen.display[-2]), "L opens the listing", p)
    return p, View(p)


def example_in_the_view(binary, src):
    with example_dir(src) as work:
        code = open(os.path.join(work, "hello.bin"), "rb").read()
        p, v = start_view(binary, work, 24, 80, ["hello.bin", "C000"])
        check("C000>" in "\n".join(v.rows()), "the cursor starts on the first line of the code", p)
        # The entry vector: three JP instructions, each parsed as P P does.
        v.key("p", "h]")
        v.wait_status("C000h  program C000h-C002h")
        for addr in ("C003", "C006"):
            v.go(addr)
            v.key("p", "h]")
            v.wait_status(f"{addr}h  program C000h-")
        # The handler table: marked from C090h to C097h and parsed (P A).
        v.go("C090")
        v.key(" ", "Mark set at C090h")
        v.go("C097")
        v.wait_status("marked C090h-C097h")
        v.key("p")
        v.wait_status("85.00% resolved")
        # The text table, marked by its lines, and the two strings at the
        # cursor, each up to its zero byte.
        v.go("C0BC")
        v.key(" ", "Mark set at C0BCh")
        v.key(KEYS["down"] * 3)
        v.wait_status("marked C0BCh-C0BFh")
        v.key("da", "C0BCh-C0BFh is now address table.")
        v.go("C0C0")
        v.key("ds", "C0C0h-C0D5h is now string.")
        v.go("C0D6")
        v.key("ds", "C0D6h-C0DBh is now string.")
        v.wait_status("99.55% resolved")
        for addr, name in (("C061", "print"), ("C06D", "calc")):
            v.go(addr)
            v.key("N", "Enter name (empty to remove): ")
            v.key(name + "\r", f"{addr}h is named {name}.")
            v.wait_status(f"{addr}h  program")
        v.go("C00A")
        v.key(";", "Enter comment (empty to remove): ")
        v.key("the entry's first line\r", "Comment set at C00Ah.")
        check(any(r.rstrip().endswith("; the entry's first line") for r in v.rows()),
              "the comment is in the listing", p)
        v.key("u", "Undone: ;)Comment at C00Ah.")
        check(not any("the entry's first line" in r for r in v.rows()), "undo took the comment back", p)
        # Enter on CALL print goes to print; Backspace comes back.
        v.go("C00D")
        v.key("\r")
        v.wait_status("C061h  program C00Ah-C08Fh  print")
        v.key(KEYS["backspace"])
        v.wait_status(" C00Dh")
        v.key("q")
        check(p.wait_text("Q)uit"), "q goes back to the menu", p)
        p.send("G")
        check(p.wait_text("Assembler Source Generation completed."), "G writes out.asm", p)
        expected = open(os.path.join(src, "examples", "hello.names.out.asm"), "rb").read()
        written = open(os.path.join(work, "out.asm"), "rb").read()
        check(written == expected, "G after the work in the view writes examples/hello.names.out.asm")
        source = written.decode("latin-1").split("\r\n")

        # The view again, on the analysis it made: its rows are out.asm's.
        p.send("L")
        check(p.wait_for(lambda q: "resolved" in q.screen.display[-2]), "L opens the listing again", p)
        v.go("C0BC")
        first = check_rows(v, source, code, "80x24")
        check(any(r.startswith("C0BC>") and ".L_C0BC ; Data reference" in r for r in v.rows()),
              "80x24: the table's label line under the cursor", p)
        check(any(r.startswith("C0BC a C0 C0 ") and r.rstrip().endswith("DEFW L_C0C0") for r in v.rows()),
              "80x24: the table's first word behind its address, bytes and letter", p)
        v.wait_status("C0BCh  addrtable C0BCh-C0BFh  L_C0BC")
        # Page Down, Home, End.
        v.key(KEYS["pgup"])
        check_rows(v, source, code, "80x24 after Page Up")
        v.key(KEYS["home"])
        check(check_rows(v, source, code, "80x24 at Home") == 0, "Home shows the first lines", p)
        v.key(KEYS["end"])
        check_rows(v, source, code, "80x24 at End")
        check(">" in v.rows()[-1][4] or any(r[4] == ">" for r in v.rows()), "End shows the cursor", p)
        # A resize: the whole window is used at once.
        v.go("C0BC")
        p.resize(60, 200)
        check(p.wait_for(lambda q: len(q.screen.display[-2].rstrip()) > 80 and
                         "C0BC>" in "\n".join(q.screen.display)), "the view follows a resize", p)
        p.quiet()
        check(len(v.rows()) == 58, "58 listing rows at 200x60")
        check_rows(v, source, code, "200x60 after a resize")
        check("DEFB $48,$65" not in "\n".join(v.rows()), "the strings are DEFM lines", p)
        check(first is not None, "80x24: found the rows")
        v.key("q")
        check(p.wait_text("Q)uit"), "q goes back to the menu after the resize", p)
        p.send("Q")
        p.wait_text("(Y/N)?")
        p.send("Y")
        check(p.wait_exit() == 0, "Q and Y end the program with status 0")
        done(p)


def restored_analysis(binary, src):
    """The README's session restored from collect, at 200x60 from the start."""
    with example_dir(src) as work:
        code = open(os.path.join(work, "hello.bin"), "rb").read()
        run_example_session(binary, src, work)
        source = open(os.path.join(work, "out.asm"), "rb").read().decode("latin-1").split("\r\n")
        p, v = start_view(binary, work, 60, 200, [])
        check(len(v.rows()) == 58 and len(v.status()) == 200, "the view fills 200x60", p)
        check(check_rows(v, source, code, "200x60") == 0, "200x60: the first lines at the start", p)
        v.wait_status("C000h  program C000h-C008h  L_C000")
        # The references of C061h in their window; the second is C00Dh.
        v.go("C061")
        v.key("x", "")
        check(p.wait_text("References to C061h"), "x opens the references window", p)
        shown = p.text()
        for ref in ("C003", "C00D", "C042", "C067"):
            check(ref + "  " in shown, f"the window lists {ref}", p)
        # A resize draws the listing again, and the window over it.
        for rows, cols in ((40, 120), (60, 200)):
            p.resize(rows, cols)
            check(p.wait_for(lambda q: "References to C061h" in q.text() and len(q.screen.display) == rows),
                  f"the window stands after a resize to {cols}x{rows}", p)
        v.key(KEYS["down"])
        v.key("\r")
        v.wait_status(" C00Dh")
        check_rows(v, source, code, "200x60 after the window")
        v.key(KEYS["backspace"])
        v.wait_status(" C061h")
        # Search: text in quotes, then the next match, then bytes in hex.
        v.key("/", "Find (hex bytes or \"text\"): ")
        v.key("\"Hello\"\r")
        v.wait_status(" C0C0h  string")
        v.key("n")
        v.wait_status(" C0D6h  string")
        v.key("n", "Found from the start of the code.")
        v.wait_status(" C0C0h")
        v.key("/", "Find")
        v.key("C3 6D C0\r")
        v.wait_status(" C006h  program")
        v.key("/", "Find")
        v.key("xyz\r", "Give bytes in hex")
        v.key("g", "Go to address (hex): ")
        v.key("zz\r", "Not a hexadecimal number.")
        v.key("g", "Go to address (hex): ")
        v.key("1234\r", "1234h is outside the code.")
        v.key("g", "Go to address (hex): ")
        v.key("C0\x1b")
        v.wait_status(" C006h")
        v.key("\x1b")
        check(p.wait_text("Q)uit"), "Esc without a mark goes back to the menu", p)
        p.send("Q")
        check(p.wait_exit() == 0, "Q ends a session with nothing unsaved at once")
        done(p)


def control_bytes_of_a_comment(binary, src):
    """A comment holding C1 controls (CSI, raw and in UTF-8) is shown with
    them as '?': the screen is not cleared, the lines stay in place."""
    with example_dir(src) as work:
        code = open(os.path.join(work, "hello.bin"), "rb").read()
        run_example_session(binary, src, work)
        comment = b"red \x9b2J then \xc2\x9b2J"
        long_comment = b"y" * 300  # longer than the listing's prompt takes
        subprocess.run([binary], cwd=work,
                       input=b";\nC00A\n" + comment + b"\n;\nC000\n" + long_comment + b"\nC\nG\nQ\n",
                       stdout=subprocess.DEVNULL, check=True)
        source = open(os.path.join(work, "out.asm"), "rb").read().decode("latin-1").split("\r\n")
        check("; " + comment.decode("latin-1") in source, "out.asm keeps the comment's bytes")
        shown = [line.replace(comment.decode("latin-1"), "red ?2J then ?2J") for line in source]
        p, v = start_view(binary, work, 24, 80, [])
        v.wait_status("C000h")
        v.go("C00A")
        check(any("; red ?2J then ?2J" in row for row in v.rows()), "the comment shows its controls as ?", p)
        check(check_rows(v, shown, code, "control bytes") is not None, "the rows stay where they are", p)
        # A reply longer than the prompt takes is refused, not taken cut.
        v.key(";", "Enter comment (empty to remove): ")
        v.key("x" * 210 + "\r", "Reply refused: it is longer than 200 characters")
        check(not any("; xxxx" in row for row in v.rows()), "the refused comment is not set", p)
        # So is a comment given at the menu that is longer, taken as it is.
        v.go("C000")
        v.key(";", "yyyy")  # the prompt line shows the end of the text
        v.key("\r", "Reply refused: it is longer than 200 characters")
        check(any("; yyyy" in row for row in v.rows()), "the comment from the menu stays", p)
        v.key("q")
        check(p.wait_text("Q)uit"), "q goes back to the menu", p)
        p.send("Q")
        p.wait_exit()
        done(p)


def explore_and_a_closed_terminal(binary, src):
    """e runs E)xplore as the menu does, with its undo; a terminal closed
    under the view ends the program with the unsaved work rescued."""
    with example_dir(src) as work:
        p, v = start_view(binary, work, 24, 80, ["hello.bin", "C000"])
        v.key("e", "Explore: ")
        v.wait_status("99.55% resolved")
        v.key("u", "Undone: E)xplore.")
        v.wait_status("0.00% resolved")
        v.key("p", "h]")
        os.close(p.master)
        p.master = -1
        check(p.proc.wait(timeout=20) != 0, "a closed terminal ends the program")
        rescued = [n for n in os.listdir(work) if n.startswith("collect.rescue")]
        check(bool(rescued), "a closed terminal: the unsaved work is in collect.rescue")
        done(p)
        # A terminal whose type is not known: the view says so, and the
        # menu goes on with the analysis as it was.
        p = PtyProgram([binary, "hello.bin", "C000"], work, term="no-such-terminal")
        check(p.wait_text("Q)uit"), "the menu comes up", p)
        p.send("L")
        check(p.wait_text("The listing failed: the terminal's type is not known (TERM).") and
              p.wait_text("0.00% resolved."), "an unknown terminal type is reported", p)
        p.send("Q")
        check(p.wait_exit() == 0, "Q after the report ends the program")
        done(p)


SHELL_PROMPT = "ready> "


def shell_session(work):
    env = dict(os.environ)
    env["PS1"] = SHELL_PROMPT
    p = PtyProgram(["/bin/bash", "--norc", "--noprofile", "-i"], work, rows=24, cols=80, env=env)
    check(p.wait_text(SHELL_PROMPT), "the shell starts", p)
    return p


def stty(p, mark):
    """The settings as the shell's stty -g gives them."""
    p.screen.reset()
    p.send(f"echo {mark}=$(stty -g | md5sum | cut -c1-16)\r")
    p.wait_for(lambda q: any(line.startswith(mark + "=") for line in q.screen.display))
    for line in p.screen.display:
        if line.startswith(mark + "="):
            return line[len(mark) + 1:].strip()
    return None


def terminal_given_back(binary, src):
    for way in ("q", "ctrl-z", "ctrl-c", "hup", "term"):
        with example_dir(src) as work:
            p = shell_session(work)
            before = stty(p, "before")
            p.screen.reset()
            p.send(f"'{binary}' hello.bin C000\r")
            check(p.wait_text("Q)uit"), f"{way}: the menu", p)
            p.send("L")
            v = View(p)
            check(p.wait_for(lambda q: "resolved" in q.screen.display[-2]), f"{way}: the listing", p)
            v.key("p", "h]")  # unsaved work
            if way == "q":
                v.key("q")
                check(p.wait_text("Q)uit"), "q: the menu", p)
                p.send("Q")
                p.wait_text("(Y/N)?")
                p.send("Y")
            elif way == "ctrl-z":
                for _ in range(2):
                    p.screen.reset()
                    v.key("\x1a")
                    check(p.wait_text("Stopped") and p.wait_text(SHELL_PROMPT), "Ctrl-Z: the job stops", p)
                    check(stty(p, "stopped") == before, "Ctrl-Z gives the terminal back as it was", p)
                    p.screen.reset()
                    p.send("fg\r")
                    check(p.wait_for(lambda q: "resolved" in q.screen.display[-2]),
                          "fg draws the listing again", p)
                    check(any("[C000h-C002h]" in line or "C000" in line for line in p.screen.display),
                          "fg: the listing's lines are back", p)
                v.go("C003")
                v.key("q")
                check(p.wait_text("Q)uit"), "the menu after fg", p)
                p.send("Q")
                p.wait_text("(Y/N)?")
                p.send("Y")
            elif way == "ctrl-c":
                p.screen.reset()
                v.key("\x03")
            else:
                p.screen.reset()
                os.kill(os.tcgetpgrp(p.master), signal.SIGHUP if way == "hup" else signal.SIGTERM)
            check(p.wait_text(SHELL_PROMPT), f"{way}: the program ends", p)
            check(stty(p, "after") == before, f"{way}: the terminal's settings are as before", p)
            rescued = [n for n in os.listdir(work) if n.startswith("collect.rescue")]
            if way in ("q", "ctrl-z"):
                check(not rescued, f"{way}: no rescue file")
            else:
                check(bool(rescued), f"{way}: the unsaved work is in collect.rescue")
            p.send("exit\r")
            p.wait_exit()
            done(p)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    binary, src = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    example_in_the_view(binary, src)
    restored_analysis(binary, src)
    control_bytes_of_a_comment(binary, src)
    explore_and_a_closed_terminal(binary, src)
    terminal_given_back(binary, src)
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("listing in a terminal: all checks passed")


if __name__ == "__main__":
    main()
