#!/usr/bin/env python3
"""Runs a table of script-level cases through the real binary.

A case file holds cases separated by blank lines; lines starting with '#' are comments.

  >> source line            console input; the output that follows is the
  expected output           transcript as the console shows it (stdout and
  >> next line              stderr together), without the banner
  expected output

  $ arg1 'arg two'          command-line arguments (shell-quoted, passed as the
  expected output           file's bytes); the expected output includes the banner
  ? 1                       optional: the expected exit code (default 0)
  $$ ./tool.q arg           the same, running the command itself, with the
                            binary's directory first on PATH (for "#!" scripts)

  @env NAME=value           environment for the next case
  @stdin text               for a '$' case: the text fed to standard input
  @file name                writes the following lines (up to '@end') to a file in
  ...                       the case's working directory
  @end
  @script name              the same, as an executable file
  @repeat name count text   writes a file holding text repeated count times

An expected line '<blank>' stands for an empty line.  A line ending in ' ...' matches
any line that starts with the text before ' ...'.
"""
import os
import shlex
import subprocess
import sys
import tempfile

BANNER_PREFIX = "QUARN 2 clone -- "


def parse(path):
    cases, cur = [], None
    lines = open(path, encoding="latin-1").read().split("\n")
    i = 0
    pending_env, pending_files, pending_stdin, pending_exec = {}, {}, None, set()

    def flush():
        nonlocal cur
        if cur:
            cases.append(cur)
        cur = None

    while i < len(lines):
        line = lines[i]
        i += 1
        if line.strip() == "" or line.startswith("#"):
            flush()
            continue
        if line.startswith("@env "):
            k, _, v = line[5:].partition("=")
            pending_env[k] = v
            continue
        if line.startswith("@stdin "):
            pending_stdin = line[7:].replace("\\n", "\n")
            continue
        if line.startswith("@repeat "):
            name, count, text = line[8:].split(" ", 2)
            pending_files[name] = text * int(count)
            continue
        if line.startswith("@file ") or line.startswith("@script "):
            name, body = line.split(" ", 1)[1].strip(), []
            while i < len(lines) and lines[i] != "@end":
                body.append(lines[i])
                i += 1
            i += 1
            pending_files[name] = "\n".join(body) + "\n"
            if line.startswith("@script "):
                pending_exec.add(name)
            continue
        if cur is None:
            cur = {"line": i, "inputs": [], "expect": [], "args": None, "code": 0,
                   "env": pending_env, "files": pending_files, "stdin": pending_stdin,
                   "exec": pending_exec, "direct": False}
            pending_env, pending_files, pending_stdin, pending_exec = {}, {}, None, set()
        if cur["args"] is not None:
            if line.startswith("? "):
                cur["code"] = int(line[2:])
            else:
                cur["expect"].append(("line", "" if line == "<blank>" else line))
        elif line.startswith(">> ") or line == ">>":
            cur["inputs"].append(line[3:])
            cur["expect"].append(("prompt", None))
        elif line.startswith("$$ ") and not cur["inputs"]:
            cur["args"], cur["direct"] = shlex.split(line[3:]), True
        elif (line == "$" or line.startswith("$ ")) and not cur["inputs"]:
            cur["args"] = shlex.split(line[2:])
        else:
            cur["expect"].append(("line", "" if line == "<blank>" else line))
    flush()
    return cases


def expected_lines(case):
    """The expected output as a list of lines (prompts folded into lines)."""
    out, prefix = [], ""
    for kind, text in case["expect"]:
        if kind == "prompt":
            prefix += ">> "
        else:
            out.append(prefix + text)
            prefix = ""
    if case["args"] is None:
        prefix += ">> "  # the prompt that meets the end of input
    if prefix:
        out.append(prefix)
    return out


def line_matches(want, got):
    if want.endswith(" ..."):
        return got.startswith(want[:-4])
    return want == got


def run(binary, case):
    env = dict(os.environ)
    env.update(case["env"])
    with tempfile.TemporaryDirectory() as wd:
        for name, body in case["files"].items():
            path = os.path.join(wd, name)
            with open(path, "w", encoding="latin-1") as fh:
                fh.write(body)
            if name in case["exec"]:
                os.chmod(path, 0o755)
        if case["args"] is not None:
            args, stdin = case["args"], (case["stdin"] or "")
        else:
            args, stdin = [], "".join(s + "\n" for s in case["inputs"])
        command = [a.encode("latin-1") for a in args]
        if case["direct"]:
            env["PATH"] = os.path.dirname(binary) + os.pathsep + env.get("PATH", "")
        else:
            command.insert(0, binary)
        p = subprocess.run(command, input=stdin.encode("latin-1"), cwd=wd, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    text = p.stdout.decode("latin-1")
    lines = text.split("\n")
    if case["args"] is None and lines and lines[0].startswith(BANNER_PREFIX):
        lines = lines[1:]
    if lines and lines[-1] == "":
        lines = lines[:-1]
    return lines, p.returncode


def bless(binary, path):
    """Rewrites the expected output of console cases with what the binary prints now.
    For writing new tables: review the result before committing it."""
    src = open(path, encoding="latin-1").read().split("\n")
    out, i = [], 0
    cases = {c["line"]: c for c in parse(path)}
    while i < len(src):
        case = cases.get(i + 1)
        if case is None or case["args"] is not None:
            out.append(src[i])
            i += 1
            continue
        got, _ = run(binary, case)
        text = "\n".join(got)
        for inp in case["inputs"]:
            text = text.replace(">> ", "\x00" + inp + "\n", 1)
        lines = [(">> " + l[1:]) if l.startswith("\x00") else l for l in text.split("\n")]
        if lines and lines[-1] == "\x00":
            lines.pop()
        lines = [l if l != "" else "<blank>" for l in lines]
        out.extend(lines)
        i += 1
        while i < len(src) and src[i].strip() != "" and not src[i].startswith("#"):
            i += 1
    open(path, "w", encoding="latin-1").write("\n".join(out))


def main():
    if sys.argv[1] == "--bless":
        bless(os.path.abspath(sys.argv[2]), sys.argv[3])
        return
    binary, path = os.path.abspath(sys.argv[1]), sys.argv[2]
    cases = parse(path)
    failed = 0
    for case in cases:
        want = expected_lines(case)
        try:
            got, code = run(binary, case)
        except subprocess.TimeoutExpired:
            got, code = ["<timeout>"], -1
        want_code = case["code"] if case["args"] is not None else 0
        ok = (len(want) == len(got) and all(line_matches(w, g) for w, g in zip(want, got))
              and code == want_code)
        if not ok:
            failed += 1
            src = case["inputs"] or case["args"]
            print(f"FAIL {os.path.basename(path)}:{case['line']}: {src!r}")
            print("  expected:" + "".join(f"\n    |{w}|" for w in want) + f"\n    exit {want_code}")
            print("  got:     " + "".join(f"\n    |{g}|" for g in got) + f"\n    exit {code}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
