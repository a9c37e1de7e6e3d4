#!/usr/bin/env python3
"""launch and run start programs with an argument vector, never through a shell: an argument
full of shell syntax arrives as one argument and starts nothing else. Waits take their time,
and Ctrl-C ends a wait and a read that would block for ever."""
import os
import signal
import subprocess
import sys
import tempfile
import time

from checks import check, summary

BINARY = os.path.abspath(sys.argv[1])
# Quotes, a semicolon, backquotes and $(...): a shell would run touch three times.
HOSTILE = 'say "hi" \'there\'; touch semi `touch back` $(touch dollar).q'


def quarn_string(text):
    return "{" + text.replace("^", "^^").replace("{", "^{").replace("}", "^}") + "}"


def wait_for(path, seconds=20):
    end = time.time() + seconds
    while time.time() < end and not os.path.exists(path):
        time.sleep(0.1)
    time.sleep(0.3)  # anything else started would have run by now too
    return os.path.exists(path)


def run(code, cwd, env=None):
    return subprocess.run([BINARY, "--do", code], cwd=cwd, capture_output=True, timeout=60,
                          env=env or os.environ)


def main():
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, HOSTILE), "w") as f:
            f.write('QUARN [] write %ran.txt "ran"\n')
        p = run("probe launch " + quarn_string(HOSTILE), d)
        ran = wait_for(os.path.join(d, "ran.txt"))
        others = [n for n in ("semi", "back", "dollar", "touch") if os.path.exists(os.path.join(d, n))]
        check("launch: shell syntax arrives as one argument (the script of that name ran)",
              ran and p.stdout.decode().split("\n")[1] == "none", p.stdout + p.stderr)
        check("launch: nothing else was started", not others, others)

        with open(os.path.join(d, "two.q"), "w") as f:
            f.write('QUARN [] write %two.txt "two"\n')
        run('launch/as-is "two.q `touch asis` $(touch asis2)"', d)
        check("launch/as-is: words become arguments, still without a shell",
              wait_for(os.path.join(d, "two.txt")) and not os.path.exists(os.path.join(d, "asis"))
              and not os.path.exists(os.path.join(d, "asis2")))

        p = run('launch/quit "none-such.q" print "not reached"', d)
        check("launch/quit ends the interpreter", p.returncode == 0 and b"not reached" not in p.stdout,
              p.stdout + p.stderr)

        # run hands its text to xdg-open, found in PATH; here a stand-in records its arguments.
        bindir = os.path.join(d, "bin")
        os.mkdir(bindir)
        opener = os.path.join(bindir, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done > %s/opened.txt\n' % d)
        os.chmod(opener, 0o755)
        env = dict(os.environ, PATH=bindir + ":/usr/bin:/bin")
        p = run("probe run " + quarn_string(HOSTILE) + " probe run none", d, env)
        opened = os.path.join(d, "opened.txt")
        got = open(opened).read() if wait_for(opened) else None
        check("run: xdg-open gets the text as one argument", got == HOSTILE + "\n" and
              p.stdout.decode().split("\n")[1:3] == ["none", "none"], repr(got) + repr(p.stdout + p.stderr))
        p = run('probe run %x.txt', d, dict(os.environ, PATH=os.path.join(d, "nothing")))
        check("run: nothing happens where xdg-open is missing",
              p.returncode == 0 and p.stdout.decode().split("\n")[1] == "none", p.stdout + p.stderr)
        start = time.time()
        p = run("wait 0.5 wait 0:00:00.2 wait 0 wait -5", d)
        took = time.time() - start
        check("wait: 0.5 s and 0.2 s, then at once", p.returncode == 0 and 0.7 <= took < 5, took)

        fifo = os.path.join(d, "fifo")
        os.mkfifo(fifo)
        for what, line in (("a wait", b"wait 100\n"), ("a read from a pipe nobody writes", b"read %fifo\n")):
            c = subprocess.Popen([BINARY], cwd=d, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT)
            c.stdin.write(line)
            c.stdin.flush()
            time.sleep(1.0)
            c.send_signal(signal.SIGINT)
            time.sleep(0.3)
            out, _ = c.communicate(b"1 + 1\n", timeout=20)
            text = out.decode("latin-1")
            check("Ctrl-C stops " + what, "interrupted" in text and "== 2" in text, text)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
