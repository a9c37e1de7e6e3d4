#!/usr/bin/env python3
"""tools/check-layers on small trees: each rule finds what points up (an include, a symbol
used through a hand-written declaration, a native named in the evaluator, a mutable global)
and nothing else. Sources of a case are compiled into objects laid out as CMake does, so
the link rule reads real `nm` output.

Usage: check_layers_test.py CHECK_LAYERS [CXX]
"""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.abspath(sys.argv[1])
CXX = sys.argv[2] if len(sys.argv) > 2 else "c++"
ROWS = ('struct NativeRow { const char* name; const char* spec; };\n'
        'extern const NativeRow g_native_rows[] = {{"append", "series value"}};\n')
failures = []

# (what, files, options, the faults expected: one substring per fault line)
CASES = [
    ("calls down the layers and into the C library pass",
     {"core/a.cpp": "int core_f() { return 1; }\n",
      "eval/b.cpp": "#include <cstring>\nint core_f();\n"
                    "int eval_g(const char* s) { return core_f() + (int)strlen(s); }\n"},
     [], []),
    ("a function of a higher layer reached through a declaration written by hand",
     {"core/a.cpp": "int eval_g();\nint core_f() { return eval_g(); }\n",
      "eval/b.cpp": "int eval_g() { return 2; }\n"},
     [], ["core/a.cpp: uses eval_g(), defined in eval/b.cpp of a higher layer"]),
    ("a table of a higher layer, two layers up; its own layer's use is no fault",
     {"codec/c.cpp": "extern const int g_table[];\nint codec_f() { return g_table[0]; }\n",
      "natives/t.cpp": "extern const int g_table[] = {1};\n",
      "natives/u.cpp": "extern const int g_table[];\nint natives_f() { return g_table[0]; }\n"},
     [], ["codec/c.cpp: uses g_table, defined in natives/t.cpp of a higher layer"]),
    ("an inline function emitted by a lower and a higher layer alike passes",
     {"core/h.h": "#pragma once\n__attribute__((noinline)) inline int twice(int x) "
                  "{ return 2 * x; }\n",
      "core/a.cpp": '#include "core/h.h"\nint core_f(int x) { return twice(x); }\n',
      "host/b.cpp": '#include "core/h.h"\nint host_f(int x) { return twice(x) + 1; }\n'},
     [], []),
    ("a class whose virtual functions, and so its vtable, a higher layer defines",
     {"core/a.cpp": "struct Shape { virtual int area(); };\n"
                    "int core_f() { Shape s; return s.area(); }\n",
      "eval/b.cpp": "struct Shape { virtual int area(); };\nint Shape::area() { return 1; }\n"},
     [], ["core/a.cpp: uses Shape::area(), defined in eval/b.cpp",
          "core/a.cpp: uses vtable for Shape, defined in eval/b.cpp"]),
    ("an include of a higher layer's header",
     {"codec/c.cpp": '#include "eval/e.h"\n', "eval/e.h": "#pragma once\n"},
     ["--includes"], ["codec/c.cpp:1: includes eval/e.h from a higher layer"]),
    ("a native named by the evaluator; an error id is data",
     {"eval/e.cpp": 'const char* const kName = "append";\n'
                    'void raise_error(const char*);\nvoid f() { raise_error("append"); }\n'},
     [], ['eval/e.cpp:1: names the native "append"']),
    ("a mutable global outside the state record; a constant passes",
     {"core/state.h": "#pragma once\n",
      "host/g.cpp": "int g_count = 0;\nconst int g_limit = 3;\n"},
     [], ["host/g.cpp:1: mutable global g_count outside the state struct"]),
    ("the link rule alone, without a build to read",
     {}, ["--links"], ["no layer_objects.txt"]),
]


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failures.append(name)
        if detail:
            print("     " + detail.replace("\n", "\n     "))


def build_tree(root, files, compile_objects):
    """Writes the files; compiles the .cpp ones into BUILD and lists them by layer."""
    files = dict(files)
    files.setdefault("natives/rows.cpp", ROWS)
    for rel, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
        with open(os.path.join(root, rel), "w") as f:
            f.write(text)
    if not compile_objects:
        return
    build = os.path.join(root, "build")
    listing = {}
    for rel in sorted(files):
        if not rel.endswith(".cpp"):
            continue
        layer = rel.split("/", 1)[0]
        obj = os.path.join(build, "CMakeFiles", "q_%s.dir" % layer, rel + ".o")
        os.makedirs(os.path.dirname(obj), exist_ok=True)
        subprocess.run([CXX, "-std=c++20", "-O1", "-I", root, "-c", os.path.join(root, rel),
                        "-o", obj], check=True)
        listing.setdefault(layer, []).append(obj)
    with open(os.path.join(build, "layer_objects.txt"), "w") as f:
        for layer, objs in listing.items():
            f.write("[%s]\n%s\n" % (layer, "\n".join(objs)))


def main():
    for what, files, options, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            build_tree(root, files, "--includes" not in options and files)
            r = subprocess.run([sys.executable, CHECK] + options + ["--build",
                               os.path.join(root, "build"), root],
                               capture_output=True, text=True)
            faults = [l for l in r.stdout.splitlines() if not l.startswith("check-layers:")]
            found = all(any(e in l for l in faults) for e in expected)
            check(what, found and len(faults) == len(expected)
                  and r.returncode == (1 if expected else 0),
                  "exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
    print("%d of %d cases failed" % (len(failures), len(CASES)) if failures
          else "all %d cases pass" % len(CASES))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
