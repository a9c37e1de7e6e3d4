#!/usr/bin/env python3
"""Plans against the walk they stand for: random small bodies of the natives plans may call
(series navigation and edits, the operators, conditionals with literal branches, the
function's arguments and refinement, a global word, literals), each called with several
arguments with and without the refinement, and random loop bodies of the same natives that
also set words (sometimes to a function, which the next statements then call), are run once
with plans and once with every body walked (Q2_NOPLAN=1). The two transcripts must be the
same, errors included.

Usage: plan_walk_test.py BINARY [SEEDS]
"""
import os
import random
import subprocess
import sys

UNARY = ["tail", "head", "next", "back", "length?", "empty?", "first", "last", "not", "index?",
         "tail?", "head?", "clear"]
BINARY = ["skip", "at", "pick", "insert", "append", "change", "remove"]
INFIX = ["+", "-", "*", "<", ">", "="]
ARGS = ["copy [1 2 3] 2", 'copy "hello" 1', "copy [] 0", "copy [a [b] c] 3"]


def script(seed, bodies=40):
    r = random.Random(seed)

    def atom(d):
        c = r.random()
        if c < 0.3:
            return r.choice(["s", "n", ":s", ":n", "g"])
        if c < 0.45:
            return str(r.randint(-2, 4))
        if c < 0.5:
            return r.choice(['"ab"', "[x y]", "'w", "none", "true"])
        return expr(d + 1)

    def expr(d):
        if d > 3:
            return r.choice(["s", "n", "1"])
        c = r.random()
        if c < 0.3:
            return f"{r.choice(UNARY)} {atom(d)}"
        if c < 0.5:
            return f"{r.choice(BINARY)} {atom(d)} {atom(d)}"
        if c < 0.6:
            return f"poke {atom(d)} {atom(d)} {atom(d)}"
        if c < 0.7:
            return f"{atom(d)} {r.choice(INFIX)} {atom(d)}"
        if c < 0.8:
            return f"either {atom(d)} [{statements(d + 1)}] [{statements(d + 1)}]"
        if c < 0.85:
            return f"{r.choice(['if', 'unless'])} {atom(d)} [{statements(d + 1)}]"
        if c < 0.9:
            return f"either flag [{statements(d + 1)}] [{statements(d + 1)}]"
        if c < 0.95:
            return f"insert/only tail s {atom(d)}"
        return atom(d)

    def statements(d):
        return " ".join(expr(d) for _ in range(r.randint(1, 3)))

    def loop_statement():
        c = r.random()
        if c < 0.35:
            return f"{r.choice(['s', 'n', 'k'])}: {expr(1)}"
        if c < 0.45:
            return r.choice(["k: :negate", "k: 1", "k: k + 1"])
        if c < 0.55:
            return r.choice(["k 5", "n: n + k", "k"])
        if c < 0.65:
            return r.choice(["put s k", "setk :negate", "setk 3", f"put s {expr(1)}"])
        if c < 0.68:
            return r.choice(["<: :greater?", "+: :subtract"])
        return expr(1)

    lines = ["g: 7", "put: func [s v] [insert tail s :v s]", "setk: func [v] [k: :v]"]
    for _ in range(bodies):
        lines.append(f"f: func [s n /flag] [{statements(0)}]")
        for args in ARGS:
            for call in ["f", "f/flag", "f", "f/flag"]:
                lines.append(f"print mold/all try [{call} {args}]")
        body = " ".join(loop_statement() for _ in range(r.randint(1, 4)))
        loop = r.choice(["loop 4", "repeat i 4", "while [g < 11]"])
        for args in ARGS[:2]:
            series, count = args.rsplit(" ", 1)
            sets = f"s: {series} n: {count}"
            lines.append(f"<: :lesser? +: :add g: 7 k: 0 flag: none "
                         f"print mold/all try [{sets} {loop} [g: g + 1 {body}] reduce [s n k]]")
    return "\n".join(lines) + "\n"


def run(binary, text, walk):
    env = dict(os.environ, Q2_NOPLAN="1" if walk else "0")
    p = subprocess.run([binary, "--do", text], capture_output=True, text=True, errors="replace",
                       env=env, timeout=120)
    return p.stdout + p.stderr


def main():
    binary = sys.argv[1]
    seeds = range(int(sys.argv[2])) if len(sys.argv) > 2 else range(40)
    failed = 0
    for seed in seeds:
        text = script(seed)
        planned, walked = run(binary, text, False), run(binary, text, True)
        if planned != walked:
            failed += 1
            a, b = planned.splitlines(), walked.splitlines()
            at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            calls = [l for l in text.splitlines() if l.startswith(("f:", "print"))]
            print(f"seed {seed}: line {at}: planned {a[at:at+1]} walked {b[at:at+1]}")
            print("  near:", "\n  ".join(calls[max(0, at - 2):at + 2]))
    print(f"{len(seeds) - failed} of {len(seeds)} seeds alike")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
