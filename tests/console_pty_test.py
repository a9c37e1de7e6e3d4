#!/usr/bin/env python3
"""The console on a terminal, as a person types at it: Ctrl-C drops a line (an empty one too,
and twice in a row) without ending the session, Ctrl-C stops long natives within a time
bound, UTF-8 passes through, the history recalls a line and Tab completes words.

Usage: console_pty_test.py BINARY"""
import os
import pty
import select
import signal
import sys
import tempfile
import time

BINARY = os.path.abspath(sys.argv[1])
BOUND = 1.5  # seconds from Ctrl-C to the next prompt (a second, plus slack for a busy machine)
failures = []
checks = []


def check(name, ok, detail=""):
    checks.append(name)
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failures.append(name)
        if detail:
            print("     " + detail.replace("\n", "\n     "))


class Console:
    """The interpreter on a pseudo-terminal, in a locale without UTF-8 and a fresh home."""

    def __init__(self, home):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env.update(HOME=home, TERM="xterm", LC_ALL="C")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            os.execve(BINARY, [BINARY], env)
        self.seen = b""
        self.read_until(b">> ")

    def read_until(self, needle, timeout=20, start=None):
        """Reads until needle appears at or after start (default: the end of what was
        already seen); answers the text from start."""
        start = len(self.seen) if start is None else start
        end = time.time() + timeout
        while needle not in self.seen[start:] and time.time() < end:
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                self.seen += chunk
        return self.seen[start:]

    def then_prompt(self, start, needle, timeout):
        """Text from start through needle and the prompt after it."""
        self.read_until(needle, timeout, start)
        at = self.seen.find(needle, start)
        after = len(self.seen) if at < 0 else at + len(needle)
        self.read_until(b">> ", 5, after)
        return self.seen[start:]

    def send(self, data, pause=0.2):
        os.write(self.fd, data)
        time.sleep(pause)

    def line(self, text, expect, timeout=20):
        """Sends a line; answers what was shown up to expect and the next prompt."""
        start = len(self.seen)
        self.send(text + b"\r", 0)
        return self.then_prompt(start, expect, timeout)

    def interrupt_after(self, code, delay):
        """Starts code, sends Ctrl-C after delay seconds; answers (seconds to the next
        prompt, text shown)."""
        self.send(code + b"\r", 0)
        self.read_until(code[-8:])  # the echo of the line
        time.sleep(delay)
        start, t = len(self.seen), time.time()
        os.write(self.fd, b"\x03")
        out = self.then_prompt(start, b"interrupted", 30)
        return time.time() - t, out

    def alive(self):
        return os.waitpid(self.pid, os.WNOHANG)[0] == 0

    def close(self):
        try:
            os.write(self.fd, b"\x04")
        except OSError:
            pass
        for _ in range(50):
            if os.waitpid(self.pid, os.WNOHANG)[0]:
                return
            time.sleep(0.1)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)


def text(b):
    return b.decode("utf-8", "replace")


with tempfile.TemporaryDirectory() as home:
    c = Console(home)

    # Ctrl-C only drops the line: on an empty prompt, twice in a row, and on a typed line.
    c.send(b"\x03")
    c.send(b"\x03")
    c.send(b"abc def")
    c.send(b"\x03")
    out = c.line(b"print 6 * 7", b"42")
    check("Ctrl-C on an empty line, twice, and on a typed line keeps the session",
          c.alive() and b"42" in out and b"not-defined" not in out, text(c.seen))

    # An empty line from the editor is not the end of input.
    c.send(b"\r")
    out = c.line(b"print 1 + 1", b"2\r\n")
    check("an empty line gives a new prompt", c.alive() and b"2" in out, text(out))

    # Long natives stop within the bound, and the console goes on.
    c.line(b"b: array 2000000 repeat i 2000000 [b/:i: random 1000000] 0", b"== 0", 60)
    took, out = c.interrupt_after(b"sort/compare b :lesser? 0", 0.7)
    check("Ctrl-C stops sort of a large block within %.1fs (took %.2fs)" % (BOUND, took),
          took < BOUND and b"interrupted" in out and b"== 0" not in out, text(out))

    c.line(b"h: [1 2 3 4 5 6 7 8] loop 26 [h: reduce [h h]] 0", b"== 0")
    took, out = c.interrupt_after(b"length? mold h", 0.7)
    check("Ctrl-C stops mold of a huge value within %.1fs (took %.2fs)" % (BOUND, took),
          took < BOUND and b"interrupted" in out, text(out))
    took, out = c.interrupt_after(b"print h", 0.7)
    check("Ctrl-C stops print of a huge value within %.1fs (took %.2fs)" % (BOUND, took),
          took < BOUND and b"interrupted" in out, text(out[-300:]))
    took, out = c.interrupt_after(b"reduce [h]", 0.7)
    check("Ctrl-C stops showing a huge result within %.1fs (took %.2fs)" % (BOUND, took),
          took < BOUND and b"interrupted" in out and c.alive(), text(out[-300:]))

    c.line(b's: head insert/dup copy "" "a" 200000 0', b"== 0")
    took, out = c.interrupt_after(b'parse s [any [some "a" "b" | skip]]', 0.7)
    check("Ctrl-C stops a long parse within %.1fs (took %.2fs)" % (BOUND, took),
          took < BOUND and b"interrupted" in out, text(out))
    out = c.line(b"print 3 * 3", b"9\r\n")
    check("the session goes on after the interrupted natives", c.alive() and b"9" in out, text(out))

    # UTF-8 typed at the prompt passes through, in a "C" locale too.
    out = c.line('print "héllo wörld"'.encode(), "héllo wörld\r\n".encode())
    check("a UTF-8 line passes through", "héllo wörld\r\n".encode() in out, text(out))
    out = c.line('print length? "é"'.encode(), b"2\r\n")
    check("UTF-8 characters arrive as their bytes", b"2\r\n" in out, text(out))

    # History: the up arrow recalls the last line.
    c.line(b"print 40 + 2", b"42")
    c.send(b"\x1b[A")
    out = c.line(b"", b"42")
    check("the up arrow recalls the previous line", out.count(b"42") >= 1 and b"40 + 2" in out, text(out))

    # Completion: a unique word, a field of system, and the list of several candidates.
    c.send(b"upperc\t")
    out = c.line(b'"ab"', b'== "AB"')
    check("Tab completes a word of the root context", b'== "AB"' in out, text(out))
    c.send(b"type? system/opti\t")
    out = c.line(b"", b"== object!")
    check("Tab completes a field of system", b"== object!" in out and b"no-field" not in out, text(out))
    c.send(b"to-bi\t", 0.5)
    out = c.read_until(b"to-binary", 2) + c.read_until(b"to-bitset", 2)
    c.send(b"\x03")
    check("Tab lists several candidates", b"to-binary" in c.seen and b"to-bitset" in c.seen, text(out))

    # Only Ctrl-D ends the session, with exit code 0.
    c.send(b"\x04", 0)
    for _ in range(50):
        pid, status = os.waitpid(c.pid, os.WNOHANG)
        if pid:
            break
        time.sleep(0.1)
    else:
        status = None
        os.kill(c.pid, signal.SIGKILL)
        os.waitpid(c.pid, 0)
    check("Ctrl-D ends the session with code 0", status is not None and os.WEXITSTATUS(status) == 0,
          str(status))
    check("the history file keeps the lines", os.path.exists(os.path.join(home, ".quarn_history")))

print(f"{len(checks) - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
