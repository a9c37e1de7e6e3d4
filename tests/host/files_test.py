#!/usr/bin/env python3
"""Files beyond 32-bit sizes and reads that do not end: size? of a 5 GB (sparse) file, /part
past 4 GB, and Ctrl-C stopping a read of an endless device. Symbolic links in trees that are
listed and deleted: a link is removed, never followed out of the tree."""
import os
import signal
import subprocess
import sys
import tempfile
import time

from checks import check, summary

BINARY = os.path.abspath(sys.argv[1])


def make_tree(d):
    """tree/ holding a file, a subdirectory, links to a directory and a file outside it, a
    dangling link and a link round to the tree itself; keep/ outside it must survive."""
    for sub in ("tree/sub", "keep/inner"):
        os.makedirs(os.path.join(d, sub))
    for name in ("tree/sub/a", "keep/important.txt", "keep/inner/b"):
        with open(os.path.join(d, name), "w") as f:
            f.write("x")
    for target, link in (("../keep", "tree/dirlink"), ("../keep/important.txt", "tree/filelink"),
                         ("nowhere", "tree/dangling"), ("..", "tree/sub/up"), ("keep", "rootlink")):
        os.symlink(target, os.path.join(d, link))


def check_links(d):
    make_tree(d)
    cases = [  # code, expected output lines, what it shows
        ("probe sort read %tree/", ["[%dangling %dirlink %filelink %sub/]"],
         "the listing marks no link as a directory"),
        ("foreach f [%tree/dirlink %tree/dirlink/ %tree/dangling %tree/sub] [print get in info? f 'type]",
         ["link", "link", "link", "dir"], "info? tells links apart, with or without a slash"),
        ("probe dir? %tree/dirlink/ probe size? %tree/filelink", ["true", "1"],
         "dir? and size? still look through a link"),
        ("probe delete-dir %rootlink/", ["true"], "delete-dir of a link removes only the link"),
        ("probe delete-dir %tree/", ["true"], "delete-dir removes links inside, never descends"),
    ]
    for code, expected, what in cases:
        p = subprocess.run([BINARY, "--do", code], cwd=d, capture_output=True, timeout=60)
        lines = p.stdout.decode("latin-1").split("\n")[1:1 + len(expected)]
        check("links: " + what, lines == expected, "%s\n%s" % (lines, p.stderr.decode("latin-1")))
    survived = sorted(os.path.relpath(os.path.join(r, f), d) for r, _, fs in os.walk(d) for f in fs)
    check("links: nothing outside the deleted tree is lost; the tree and the link are gone",
          survived == ["keep/important.txt", "keep/inner/b"] and not os.path.lexists(os.path.join(d, "tree"))
          and not os.path.lexists(os.path.join(d, "rootlink")), survived)


def main():
    with tempfile.TemporaryDirectory() as d:
        check_links(d)
    with tempfile.TemporaryDirectory() as d:
        big = os.path.join(d, "big")
        with open(big, "wb") as f:
            f.truncate(5 * 2**30)
            f.seek(5 * 2**30 - 1)
            f.write(b"z")
        start = time.time()
        p = subprocess.run([BINARY, "--do", "probe size? %big probe read/binary/part %big 3 "
                            "probe error? try [read/part %big 4294967299]"],
                           cwd=d, capture_output=True, timeout=60)
        lines = p.stdout.decode().split("\n")[1:4]
        check("size? of 5 GB, /part 3 of it, /part past 4 GB is not cut to its low 32 bits",
              lines == ["5368709120", "#{000000}", "true"] and time.time() - start < 20,
              p.stdout + p.stderr)

        start = time.time()
        p = subprocess.run([BINARY, "--do", "probe length? read/part %/dev/urandom 10"],
                           capture_output=True, timeout=60)
        check("read/part of an endless device returns at once",
              p.stdout.decode().split("\n")[1] == "10" and time.time() - start < 1.0, p.stdout + p.stderr)

        c = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        c.stdin.write(b"read %/dev/zero\n")
        c.stdin.flush()
        time.sleep(0.5)
        c.send_signal(signal.SIGINT)
        time.sleep(0.3)
        out, _ = c.communicate(b"1 + 1\n", timeout=30)
        text = out.decode("latin-1")
        check("Ctrl-C stops a read of an endless device", "interrupted" in text and "== 2" in text, text)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
