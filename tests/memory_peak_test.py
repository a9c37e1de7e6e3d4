#!/usr/bin/env python3
"""Peak memory bounded by what is alive: each program holds some data, then makes garbage
of one kind; its peak resident size may be at most twice the peak of holding the data
alone (plus a few MB for the collector's minimum interval)."""
import os
import subprocess
import sys
import tempfile

from host.checks import check, summary

BINARY = os.path.abspath(sys.argv[1])
LIVE = 'keep: make block! 300000 repeat i 300000 [append keep join "item-" i] '
GARBAGE = [  # what is made and dropped, a million times over
    ("objects from a prototype", 'o: make object! [a: 1 b: "x" c: none] loop 1000000 [x: make o [c: a + 1]]'),
    ("new objects", 'loop 1000000 [x: make object! [a: 1 b: 2 c: 3]]'),
    ("functions", 'loop 300000 [f: func [a b /local c] [c: a + b]]'),
    ("copies and joins", 'loop 1000000 [s: join copy "abcdefghij" "klm" b: reduce [s s]]'),
    ("caught errors", 'loop 200000 [e: try [make error! "a message"]]'),
]
SLACK_KB = 8 * 1024


def peak_kb(code):
    with tempfile.NamedTemporaryFile("w", suffix=".q", delete=False) as f:
        f.write(code + "\nquit\n")
    env = {k: v for k, v in os.environ.items() if not k.startswith("Q2_")}
    try:
        r = subprocess.run(["/usr/bin/time", "-f", "%M", BINARY, f.name], env=env,
                           capture_output=True, text=True, timeout=300)
        return int(r.stderr.strip().splitlines()[-1])
    finally:
        os.unlink(f.name)


def main():
    live = peak_kb(LIVE)
    for what, code in GARBAGE:
        peak = peak_kb(LIVE + code)
        check("%s: peak %.0f MB within twice the live %.0f MB" % (what, peak / 1024, live / 1024),
              peak <= 2 * live + SLACK_KB)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
