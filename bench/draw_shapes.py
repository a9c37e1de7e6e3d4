#!/usr/bin/python3
"""DRAW speed beside ImageMagick: the same anti-aliased scene drawn into a 1000x1000 image
by `quarn-view` (the draw native) and by ImageMagick's `convert -draw`.

The scene is N shapes (default 4000), a quarter each of filled and outlined polygons,
filled circles, thick lines and short texts, placed by a seeded generator. Each program
runs the scene and an empty scene several times; the difference of the median times is
the drawing time (start-up, image allocation and output are in both and cancel out).
Prints shapes per second for each and their ratio (QUARN's shapes per second over
ImageMagick's), for the whole scene and for each kind of shape alone.

Usage: bench/draw_shapes.py [-n SHAPES] [-r RUNS] [--quarn BINARY]
(installs imagemagick when `convert` is missing; builds build/quarn-view when it is used)
"""
import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_QUARN = os.path.join(ROOT, "build", "quarn-view")


def scene(n, seed=18):
    rnd = random.Random(seed)
    colour = lambda: tuple(rnd.randrange(256) for _ in range(3))
    shapes = []
    for k in range(n):
        kind = k % 4
        if kind == 0:
            cx, cy, r = rnd.uniform(40, 960), rnd.uniform(40, 960), rnd.uniform(10, 40)
            pts = [(round(cx + rnd.uniform(-r, r)), round(cy + rnd.uniform(-r, r))) for _ in range(rnd.randrange(3, 9))]
            shapes.append(("polygon", colour(), colour(), pts))
        elif kind == 1:
            shapes.append(("circle", colour(), (rnd.randrange(20, 980), rnd.randrange(20, 980)), rnd.randrange(4, 40)))
        elif kind == 2:
            a = (rnd.randrange(1000), rnd.randrange(1000))
            b = (a[0] + rnd.randrange(-80, 80), a[1] + rnd.randrange(-80, 80))
            shapes.append(("line", colour(), rnd.randrange(2, 9), a, b))
        else:
            shapes.append(("text", colour(), (rnd.randrange(950), rnd.randrange(990)), "Shape %d" % k))
    return shapes


def quarn_text(shapes):
    out = []
    for s in shapes:
        if s[0] == "polygon":
            out.append("line-width 1 pen %d.%d.%d fill-pen %d.%d.%d polygon " % (s[1] + s[2]) + " ".join("%dx%d" % p for p in s[3]))
        elif s[0] == "circle":
            out.append("line-width 1 fill-pen %d.%d.%d circle %dx%d %d" % (s[1] + s[2] + (s[3],)))
        elif s[0] == "line":
            out.append("line-width %d pen %d.%d.%d line %dx%d %dx%d" % ((s[2],) + s[1] + s[3] + s[4]))
        else:
            out.append('fill-pen %d.%d.%d text %dx%d "%s"' % (s[1] + s[2] + (s[3],)))
    return "img: draw 1000x1000 [\n" + "\n".join(out) + "\n]\nprint img/size\n"


def magick_args(shapes):
    prims = []
    for s in shapes:
        if s[0] == "polygon":
            prims.append("stroke-width 1 stroke rgb(%d,%d,%d) fill rgb(%d,%d,%d) polygon " % (s[1] + s[2]) +
                         " ".join("%d,%d" % p for p in s[3]))
        elif s[0] == "circle":
            (x, y), r = s[2], s[3]
            prims.append("stroke-width 1 stroke rgb(%d,%d,%d) fill rgb(%d,%d,%d) circle %d,%d %d,%d" % (s[1] + s[1] + (x, y, x + r, y)))
        elif s[0] == "line":
            prims.append("stroke-width %d stroke rgb(%d,%d,%d) fill none line %d,%d %d,%d" % ((s[2],) + s[1] + s[3] + s[4]))
        else:
            prims.append("stroke none fill rgb(%d,%d,%d) font-size 12 text %d,%d '%s'" % (s[1] + (s[2][0], s[2][1] + 10, s[3])))
    args, chunk = [], []
    for p in prims:  # one -draw per chunk: an argument may not exceed 128 KiB
        chunk.append(p)
        if len(chunk) == 500:
            args += ["-draw", " ".join(chunk)]
            chunk = []
    if chunk:
        args += ["-draw", " ".join(chunk)]
    return ["convert", "-size", "1000x1000", "xc:black", "-antialias"] + args + ["null:"]


def cpu_time(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def median_time(cmd, runs):
    return statistics.median(cpu_time(cmd) for _ in range(runs))


def ensure_tools(quarn):
    if not shutil.which("convert"):  # Debian's imagemagick, as bench/run installs its peers
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "update", "-qq"], check=True, env=env, stdout=sys.stderr)
        subprocess.run(["apt-get", "install", "-y", "-qq", "imagemagick"], check=True, env=env, stdout=sys.stderr)
    if quarn == DEFAULT_QUARN:
        subprocess.run([os.path.join(ROOT, "tools", "build"), os.path.join(ROOT, "build")], check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=4000)
    ap.add_argument("-r", type=int, default=5)
    ap.add_argument("--quarn", default=DEFAULT_QUARN)
    o = ap.parse_args()
    ensure_tools(o.quarn)
    shapes = scene(o.n)
    print("%d shapes into 1000x1000, anti-aliased; CPU seconds, median of %d runs less an empty scene" % (o.n, o.r))
    print("%-9s %6s %10s %12s %10s %12s %7s" % ("shapes", "count", "QUARN s", "QUARN /s", "convert s", "convert /s", "ratio"))
    # The whole scene, then each kind alone (ImageMagick's text is much its slowest part).
    parts = [("all", shapes)] + [(k, [s for s in shapes if s[0] == k]) for k in ("polygon", "circle", "line", "text")]
    with tempfile.TemporaryDirectory() as tmp:
        empty = os.path.join(tmp, "empty.q")
        open(empty, "w").write(quarn_text([]))
        q0 = median_time([o.quarn, empty], o.r)
        m0 = median_time(magick_args([]), o.r)
        for name, part in parts:
            path = os.path.join(tmp, name + ".q")
            open(path, "w").write(quarn_text(part))
            q = max(median_time([o.quarn, path], o.r) - q0, 1e-6)
            m = max(median_time(magick_args(part), o.r) - m0, 1e-6)
            n = len(part)
            print("%-9s %6d %10.3f %12.0f %10.3f %12.0f %7.2f" % (name, n, q, n / q, m, n / m, m / q))


if __name__ == "__main__":
    sys.exit(main())
