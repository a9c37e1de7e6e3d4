#!/usr/bin/python3
"""parse_words: split a 10 MB text into lines and words (peer of parse_words.q).

  parse_words.py                 the peer program: reads parse_words.txt from the
                                 current directory, prints what parse_words.q prints
  parse_words.py --compare BIN   writes the text into a scratch directory, times both
                                 programs (best of several runs) and prints the ratio
"""
import os
import re
import subprocess
import sys
import tempfile
import time

SIZE = 10 * 1000 * 1000
VOCAB = ["alpha", "be", "gamma", "delta", "x", "parse", "words", "and", "lines", "of",
         "text", "quarn", "splitting", "rules", "benchmark", "z9", "end-of", "mid_word"]


def generate(path):
    """Deterministic lines of 1 to 16 words separated by one or two spaces."""
    seed, out, size = 12345, [], 0
    while size < SIZE:
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        n = 1 + (seed >> 8) % 16
        ws = []
        for _ in range(n):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            ws.append(VOCAB[(seed >> 10) % len(VOCAB)])
        line = ("  " if seed & 1 else " ").join(ws) + "\n"
        out.append(line)
        size += len(line)
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write("".join(out))


def peer():
    with open("parse_words.txt", encoding="latin-1", newline="") as f:
        text = f.read()
    lines = re.findall(r"[^\n]*\n", text)
    words = re.findall(r"[^ \n]+", text)
    print(len(lines))
    print(len(words))
    print(words[-1])


def best_time(cmd, cwd, runs=5):
    best, out = None, None
    for _ in range(runs):
        start = time.perf_counter()
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
        elapsed = time.perf_counter() - start
        if p.returncode != 0 or "** " in p.stderr:
            sys.exit("failed: %s\n%s" % (" ".join(cmd), p.stderr))
        best = elapsed if best is None else min(best, elapsed)
        out = [ln for ln in p.stdout.splitlines() if not ln.startswith("QUARN 2 clone")]
    return best, out


def compare(quarn):
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as work:
        generate(os.path.join(work, "parse_words.txt"))
        q, q_out = best_time([quarn, os.path.join(here, "parse_words.q")], work)
        base, _ = best_time([quarn, "--do", "read %parse_words.txt"], work)
        p, p_out = best_time([sys.executable, os.path.abspath(__file__)], work)
        pbase, _ = best_time([sys.executable, "-c",
                              "open('parse_words.txt', encoding='latin-1').read()"], work)
    print("QUARN   %.3f s (start-up and read %.3f s)" % (q, base))
    print("python3 %.3f s (start-up and read %.3f s)" % (p, pbase))
    print("ratio QUARN / python3: %.2f whole run, %.2f split only"
          % (q / p, (q - base) / max(p - pbase, 1e-9)))
    print("same output: %s (%s)" % (q_out == p_out, " | ".join(q_out)))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--compare":
        compare(os.path.abspath(sys.argv[2]))
    else:
        peer()
