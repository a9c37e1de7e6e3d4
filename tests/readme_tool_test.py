#!/usr/bin/env python3
"""The README's command-line tool, run as the executable file it is (its "#!" line finds
quarn-view on PATH): the README shows the file as it is, and the tool answers, complains
and sets its exit status as the README says.

usage: readme_tool_test.py QUARN_VIEW SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

PRICES = "name,qty,price\napple,3,0.5\npear,2,1.25\n\nplum,10,0.2\n"

# (arguments, files in the working directory, standard output, standard error, status)
CASES = [
    (["prices.csv", "price"], {"prices.csv": PRICES}, "1.95\n", "", 0),
    (["prices.csv", "qty"], {"prices.csv": PRICES}, "15\n", "", 0),
    (["my prices.csv", "price"], {"my prices.csv": PRICES}, "1.95\n", "", 0),
    (["prices.csv", "weight"], {"prices.csv": PRICES}, "", "column-sum: no column named weight\n", 1),
    (["prices.csv", "name"], {"prices.csv": PRICES}, "", 'column-sum: not a number: "apple"\n', 1),
    (["missing.csv", "price"], {}, "", "column-sum: cannot read missing.csv\n", 1),
    (["empty.csv", "price"], {"empty.csv": ""}, "", "column-sum: empty.csv is empty\n", 1),
    (["prices.csv"], {"prices.csv": PRICES}, "", "column-sum: usage: column-sum.q FILE COLUMN\n", 2),
    (["prices.csv", "price", "-q"], {"prices.csv": PRICES}, "",
     "column-sum: usage: column-sum.q FILE COLUMN\n", 2),
]


def main():
    binary, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    tool = os.path.join(source, "examples", "column-sum.q")
    failures = []
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    if "```\n" + open(tool, encoding="utf-8").read() + "```\n" not in readme:
        failures.append("README.md does not show examples/column-sum.q as it is")
    if not os.access(tool, os.X_OK):
        failures.append("examples/column-sum.q is not executable")
    env = dict(os.environ, PATH=os.path.dirname(binary) + os.pathsep + os.environ.get("PATH", ""))
    for args, files, out, err, status in CASES:
        with tempfile.TemporaryDirectory() as wd:
            for name, text in files.items():
                with open(os.path.join(wd, name), "w", encoding="utf-8") as fh:
                    fh.write(text)
            p = subprocess.run([tool] + args, cwd=wd, env=env, capture_output=True, text=True, timeout=60)
        got = (p.stdout, p.stderr, p.returncode)
        if got != (out, err, status):
            failures.append(f"{args}: expected {(out, err, status)!r}, got {got!r}")
    for f in failures:
        print("FAIL", f)
    print(f"{len(CASES) + 2 - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
