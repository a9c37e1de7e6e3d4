#!/usr/bin/env python3
"""Files beyond 32-bit sizes and reads that do not end: size? of a 5 GB (sparse) file, /part
past 4 GB, and Ctrl-C stopping a read of an endless device."""
import os
import signal
import subprocess
import sys
import tempfile
import time

from checks import check, summary

BINARY = os.path.abspath(sys.argv[1])


def main():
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
