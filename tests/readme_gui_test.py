#!/usr/bin/env python3
"""The README's GUI test, run as the executable file it is on the in-memory window system:
the README shows the file as it is, and every check in it passes.

usage: readme_gui_test.py QUARN_VIEW SOURCE_DIR
"""
import os
import subprocess
import sys


def main():
    binary, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    test = os.path.join(source, "examples", "test-counter.q")
    failures = []
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    if "```\n" + open(test, encoding="utf-8").read() + "```\n" not in readme:
        failures.append("README.md does not show examples/test-counter.q as it is")
    env = dict(os.environ, Q2_HEADLESS="1",
               PATH=os.path.dirname(binary) + os.pathsep + os.environ.get("PATH", ""))
    env.pop("DISPLAY", None)
    p = subprocess.run([test], env=env, capture_output=True, text=True, timeout=60)
    if (p.stdout, p.returncode) != ("counter: every check passed\n", 0):
        failures.append(f"the test said {p.stdout!r} {p.stderr!r} and ended with {p.returncode}")
    for f in failures:
        print("FAIL", f)
    print(f"{1 - bool(failures)} passed, {int(bool(failures))} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
