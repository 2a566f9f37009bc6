"""A program in a real pseudo-terminal, its screen read through pyte."""
import atexit
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

import pyte

# The terminal type of the tests: screen's, less the two sequences that
# pyte does not know (scrolling by n lines, CSI S and CSI T), compiled by
# tic into a directory of its own. ncurses then scrolls a line at a time.
TERM = "corvane-pyte"
TERMINFO_SOURCE = "corvane-pyte|screen as pyte emulates it,\n\tindn@, rin@, use=screen-256color,\n"
TERMINFO = tempfile.mkdtemp(prefix="corvane-terminfo-")
atexit.register(shutil.rmtree, TERMINFO, True)
with open(os.path.join(TERMINFO, "source"), "w") as _f:
    _f.write(TERMINFO_SOURCE)
subprocess.run(["tic", "-o", TERMINFO, os.path.join(TERMINFO, "source")], check=True)
os.environ["TERMINFO"] = TERMINFO


def key(name):
    """The bytes the terminal sends for a key, from its terminfo (kcud1...)."""
    import curses
    curses.setupterm(TERM, os.open(os.devnull, os.O_WRONLY))
    return curses.tigetstr(name)


KEYS = {}
for _name, _cap in (("up", "kcuu1"), ("down", "kcud1"), ("pgup", "kpp"), ("pgdn", "knp"),
                    ("home", "khome"), ("end", "kend"), ("backspace", "kbs")):
    KEYS[_name] = key(_cap)


class PtyProgram:
    def __init__(self, argv, cwd, rows=24, cols=80, env=None, term=None):
        self.rows, self.cols = rows, cols
        self.master, slave = pty.openpty()
        self._size(slave, rows, cols)
        environment = dict(os.environ if env is None else env)
        environment["TERM"] = term or TERM
        environment.pop("LINES", None)
        environment.pop("COLUMNS", None)

        def child_setup():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(argv, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                                     preexec_fn=child_setup, env=environment, close_fds=True)
        self.slave = slave
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = b""

    @staticmethod
    def _size(fd, rows, cols):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def pump(self, seconds=0.05):
        """Reads what the program wrote for about the given time."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            r, _, _ = select.select([self.master], [], [], left)
            if not r:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.raw += data
            self.stream.feed(data)

    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        os.write(self.master, data)

    def text(self):
        return "\n".join(self.screen.display)

    def wait_for(self, predicate, timeout=20.0):
        """Pumps output until predicate(self) holds; False when it never did."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if predicate(self):
                # Let the rest of the update arrive.
                self.pump(0.1)
                if predicate(self):
                    return True
            self.pump(0.05)
        return predicate(self)

    def wait_text(self, needle, timeout=20.0):
        return self.wait_for(lambda p: needle in p.text(), timeout)

    def quiet(self, gap=0.3, timeout=20.0):
        """Pumps until the program writes nothing for gap seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            before = len(self.raw)
            self.pump(gap)
            if len(self.raw) == before:
                return

    def resize(self, rows, cols):
        self.rows, self.cols = rows, cols
        self._size(self.master, rows, cols)
        self.screen.resize(rows, cols)
        os.killpg(self.proc.pid, signal.SIGWINCH)

    def wait_exit(self, timeout=20.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.05)
            if self.proc.poll() is not None:
                self.pump(0.1)
                return self.proc.returncode
        return None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.master, self.slave):
            if fd < 0:
                continue
            try:
                os.close(fd)
            except OSError:
                pass
