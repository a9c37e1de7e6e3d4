#!/usr/bin/env python3
"""help as the manual: every function described, the dialects' lists against their code.

Usage: help_test.py QUARN-VIEW SOURCE-DIR
"""
import os
import re
import subprocess
import sys

BINARY, SOURCE = sys.argv[1], sys.argv[2]
failures = []


def run(code, env=None):
    full = dict(os.environ, **(env or {}))
    out = subprocess.run([BINARY, "--do", code], capture_output=True, text=True, env=full, timeout=60)
    lines = out.stdout.split("\n")
    return [l for l in lines[1:] if l != ""], out.stderr  # the banner first


def check(ok, what):
    if not ok:
        failures.append(what)


def listed_words(lines):
    return [l.split()[0] for l in lines if l.strip()]


# Every word `what` lists has a description beside it.
lines, err = run("what")
check(err == "" and len(lines) > 400, f"what: {len(lines)} lines, stderr {err!r}")
bare = [l.strip() for l in lines if len(l.split(None, 1)) < 2]
check(not bare, f"what lists words without a description: {bare}")

# Every argument and refinement of the words a newcomer needs first is described.
FIRST_WORDS = "append foreach parse read write launch draw view func either print if loop".split()
lines, _ = run("foreach w [%s] [foreach item ctx-help/items w get w [if not third item [print [w mold first item]]]]"
               % " ".join(FIRST_WORDS))
check(not lines, f"arguments without a description: {lines}")

# A description survives the native that replaces a boot text's function of the same name,
# a function's own doc strings come first, and a word no one described says so.
for code, expected in [
    ("help round", "\tRounds a number to the nearest multiple of a scale (1 by default)."),
    ("help round", "\t/even -- Halves go to the even neighbour"),
    ("help forall", "\tEvaluates a body for every position of a word's series, then resets the word."),
    ('f: func ["Mine." series "My series"] [] help f', "\tseries -- My series"),
    ('f: func ["Mine." series "My series"] [] help f', "\tMine."),
    ("f: func [a] [] help f", "\t(no description)"),
    ("help append", "\tvalue -- What to add: a block's values are added one by one"),
]:
    lines, err = run(code)
    check(expected in lines and not err, f"{code}: no line {expected!r} in {lines} {err}")

# Search by text: names and descriptions; a datatype lists the words that take or make it.
for code, must in [
    ('help "split"', ["parse", "split", "split-path"]),
    ('help "directory"', ["make-dir", "change-dir", "what-dir", "dir?"]),
    ("help pair!", ["at", "to-pair", "pair?", "as-pair"]),
    ("help file!", ["read", "write", "to-file", "file?", "delete"]),
]:
    lines, _ = run(code)
    missing = [w for w in must if w not in listed_words(lines)]
    check(not missing, f"{code} does not list {missing}")
lines, _ = run('help "no word says this"')
check(lines == ['No word\'s name or description contains "no word says this"'], f"empty search: {lines}")

# help draw lists exactly the commands the DRAW code has, and each example runs unskipped.
source = open(os.path.join(SOURCE, "view", "draw.cpp")).read()
enum = re.search(r"enum Cmd \{(.*?)\};", source, re.S).group(1)
known = sorted(n.strip()[2:].lower().replace("_", "-") for n in enum.split(",") if n.strip() and n.strip() != "C_NONE")
lines, _ = run("help draw")
at = lines.index(next(l for l in lines if l.startswith("DRAW COMMANDS")))
rows = lines[at + 1:]
listed = sorted(l.split()[0] for l in rows)
check(listed == known, f"help draw lists {listed}, the DRAW code knows {known}")
for row in rows:
    example = row.split("; e.g. ", 1)[1]
    out, err = run(f"draw 100x100 compose [{example}]", {"Q2_DRAW_WARN": "1"})
    check(err == "", f"the example {example!r} is not drawn as written: {err}")

# help parse lists the matcher's keywords.
source = open(os.path.join(SOURCE, "natives", "parse_match.cpp")).read()
enum = re.search(r"enum Keyword : uint8_t \{(.*?)\};", source, re.S).group(1)
keywords = {n.strip()[2:].lower() for n in enum.split(",") if n.strip() not in ("", "K_COUNT", "K_BAR")}
lines, _ = run("help parse")
rules = lines[lines.index("RULES:") + 1:]
words = {l.split()[0] for l in rules}
check(keywords <= words, f"help parse lacks {keywords - words}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("help: all checks passed")
