#!/usr/bin/env python3
"""Ctrl-C: it stops a console evaluation, drops a line being edited, and ends a script."""
import os
import pty
import select
import signal
import subprocess
import sys
import time

BINARY = os.path.abspath(sys.argv[1])
failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failures.append(name)
        if detail:
            print("     " + detail.replace("\n", "\n     "))


# Long evaluations of each kind: Ctrl-C stops them within a second and the console goes on.
LONG_RUNS = [
    ("a loop", b"forever []"),
    ("molding a block shared 2^30 times over", b"x: [] loop 30 [x: reduce [x x]] s: mold x"),
]


def console_evaluation_is_interrupted(name, code):
    p = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    p.stdin.write(code + b"\n")
    p.stdin.flush()
    time.sleep(0.7)
    p.send_signal(signal.SIGINT)
    sent = time.time()
    p.stdin.write(b"1 + 1\n")
    p.stdin.flush()
    text = read_until(p.stdout.fileno(), b"== 2", timeout=20).decode("latin-1")
    took = time.time() - sent
    p.communicate(timeout=20)
    check(f"console: Ctrl-C stops {name} within a second and the console goes on",
          "** Script error: interrupted" in text and "== 2" in text and took < 1.0 and p.returncode == 0,
          f"{took:.2f} s\n{text}")


def default_interrupt():
    signal.signal(signal.SIGINT, signal.SIG_DFL)  # a background test runner may ignore it


def script_ends():
    p = subprocess.Popen([BINARY, "--do", "forever []"], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, preexec_fn=default_interrupt)
    time.sleep(0.7)
    p.send_signal(signal.SIGINT)
    try:
        p.wait(timeout=20)
        check("script: Ctrl-C ends the run", p.returncode != 0)
    except subprocess.TimeoutExpired:
        p.kill()
        check("script: Ctrl-C ends the run", False, "still running")


def read_until(fd, needle, timeout=10):
    data, end = b"", time.time() + timeout
    while needle not in data and time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
    return data


def terminal_prompt_drops_line():
    pid, fd = pty.fork()
    if pid == 0:
        default_interrupt()
        os.execv(BINARY, [BINARY])
    read_until(fd, b">> ")
    os.write(fd, b"abc def")
    time.sleep(0.3)
    os.write(fd, b"\x03")
    time.sleep(0.3)
    os.write(fd, b"print 6 * 7\r")
    out = read_until(fd, b"42")
    os.write(fd, b"\x04")
    out += read_until(fd, b"\x00", timeout=2)
    for _ in range(50):
        if os.waitpid(pid, os.WNOHANG)[0]:
            break
        time.sleep(0.1)
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    text = out.decode("latin-1")
    check("terminal: Ctrl-C at the prompt drops the line",
          "42" in text and "not-defined" not in text, text)


for run in LONG_RUNS:
    console_evaluation_is_interrupted(*run)
script_ends()
terminal_prompt_drops_line()
print(f"{len(LONG_RUNS) + 2 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
