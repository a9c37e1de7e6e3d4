#!/usr/bin/env python3
"""Writes text.txt, about 100 MB of lines of words (0 to 120 characters, a few empty), into
the directory given, for the file and HTTP benchmarks."""
import os
import random
import sys

WORDS = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
         "rho sigma tau upsilon phi chi psi omega one two three four five six seven eight nine "
         "ten data value block string series word path file").split()
TARGET = 100 * 1000 * 1000


def main(out_dir):
    rnd = random.Random(7)
    lines, size = [], 0
    while size < TARGET:
        n = rnd.randrange(0, 20)
        line = " ".join(rnd.choice(WORDS) for _ in range(n))[:120]
        lines.append(line)
        size += len(line) + 1
    with open(os.path.join(out_dir, "text.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
