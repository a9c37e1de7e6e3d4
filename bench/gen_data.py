#!/usr/bin/python3
"""Writes the data benchmark's input into DIR: the same records as QUARN text
(data.txt), JSON (data.json) and a Lua table constructor (data.lua.txt).

Usage: gen_data.py DIR [SIZE]   (SIZE: bytes of QUARN text, default 20000000)
"""
import json
import os
import sys

COLOURS = ["red", "green", "blue", "cyan", "black"]
SIZES = ["small", "medium", "large"]


def record(i):
    """One record: integer, string, decimal, word, and a nested block."""
    return [i, "item-%d" % i, i * 0.25, COLOURS[i % 5], [i % 97, -(i % 13), SIZES[i % 3]]]


def quarn_text(rec):
    i, name, score, colour, (a, b, size) = rec
    return '[%d "%s" %r %s [%d %d %s]]' % (i, name, score, colour, a, b, size)


def lua_text(rec):
    i, name, score, colour, (a, b, size) = rec
    return '{%d,"%s",%r,"%s",{%d,%d,"%s"}}' % (i, name, score, colour, a, b, size)


def main():
    out = sys.argv[1]
    target = int(sys.argv[2]) if len(sys.argv) > 2 else 20000000
    quarn, js, lua = [], [], []
    size = 0
    i = 0
    while size < target:
        i += 1
        rec = record(i)
        line = quarn_text(rec)
        size += len(line) + 1
        quarn.append(line)
        js.append(json.dumps(rec))
        lua.append(lua_text(rec))
    with open(os.path.join(out, "data.txt"), "w") as f:
        f.write("\n".join(quarn) + "\n")
    with open(os.path.join(out, "data.json"), "w") as f:
        f.write("[\n" + ",\n".join(js) + "\n]\n")
    with open(os.path.join(out, "data.lua.txt"), "w") as f:
        f.write("return {\n" + ",\n".join(lua) + "\n}\n")
    print(i)


main()
