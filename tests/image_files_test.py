#!/usr/bin/env python3
"""Image files against real tools: PNGs written by `save` are checked with ImageMagick's
identify and decoded here with zlib and struct; files made by ImageMagick are loaded and
their pixels compared with ImageMagick's own reading of them.

usage: image_files_test.py QUARN-VIEW FIXTURE-DIR
"""
import os, struct, subprocess, sys, tempfile, zlib

binary, fixtures = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(script, cwd):
    path = os.path.join(cwd, "t.q")
    open(path, "w").write("QUARN []\n" + script)
    p = subprocess.run([binary, path], cwd=cwd, capture_output=True, text=True, timeout=60)
    lines = [l for l in p.stdout.splitlines() if not l.startswith("QUARN 2 clone")]
    return lines, p.stderr


def png_pixels(path):
    """(width, height, [(r, g, b, a)...]) of an 8-bit RGBA PNG, or a string naming the fault."""
    d = open(path, "rb").read()
    if d[:8] != b"\x89PNG\r\n\x1a\n":
        return "signature"
    pos, idat, chunks = 8, b"", []
    while pos < len(d):
        n = struct.unpack(">I", d[pos:pos + 4])[0]
        t, data = d[pos + 4:pos + 8], d[pos + 8:pos + 8 + n]
        if struct.unpack(">I", d[pos + 8 + n:pos + 12 + n])[0] != zlib.crc32(t + data):
            return "crc of " + t.decode()
        chunks.append(t)
        if t == b"IHDR":
            w, h, depth, ctype, comp, filt, inter = struct.unpack(">IIBBBBB", data)
            if (depth, ctype, comp, filt, inter) != (8, 6, 0, 0, 0):
                return "header"
        if t == b"IDAT":
            idat += data
        pos += 12 + n
    if chunks != [b"IHDR", b"IDAT", b"IEND"]:
        return "chunks %r" % chunks
    raw = zlib.decompress(idat)
    stride = w * 4 + 1
    px = []
    for y in range(h):
        if raw[y * stride] != 0:
            return "filter"
        row = raw[y * stride + 1:(y + 1) * stride]
        px += [tuple(row[i:i + 4]) for i in range(0, len(row), 4)]
    return w, h, px


def magick_rgba(path):
    out = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    return [tuple(out[i:i + 4]) for i in range(0, len(out), 4)]


def expected_pixel(rgba):
    r, g, b, a = rgba
    return (0, 0, 0, 255) if a == 0 else (r, g, b, 255 - a)


def loaded_pixels(lines):
    size = lines[0]
    px = [tuple(int(c) for c in t.split(".")) for t in lines[1].split()]
    return size, px


with tempfile.TemporaryDirectory() as tmp:
    # Writing: a 3x2 image of known pixels, one of each kind of transparency.
    pixels = [(10, 20, 30, 0), (255, 0, 0, 255), (0, 128, 255, 100), (1, 2, 3, 0), (200, 200, 200, 1), (9, 8, 7, 254)]
    pokes = "".join("poke img %d %d.%d.%d.%d\n" % ((i + 1,) + p) for i, p in enumerate(pixels))
    lines, err = run("img: make image! 3x2\n" + pokes +
                     "print save %out.png img\nprint save %OUT.PNG img\nprint save/png %raw.img img\n"
                     "print save %no-such-dir/x.png img\nprint save %tiny.png make image! [1x1 10.20.30]\n"
                     "print mold save %text.img img\n"
                     "back: load %out.png\nprint back/size\nrepeat i length? back [prin mold pick back i prin \" \"]\n"
                     "print \"\"\n", tmp)
    check(lines[:5] == ["out.png", "OUT.PNG", "raw.img", "none", "tiny.png"], "save answers: %r %s" % (lines, err))
    for name in ["out.png", "OUT.PNG", "raw.img"]:
        got = png_pixels(os.path.join(tmp, name))
        want = (3, 2, [(r, g, b, 255 - t) for r, g, b, t in pixels])
        check(got == want, "%s decoded by zlib: %r" % (name, got))
        ident = subprocess.run(["identify", "-format", "%m %w %h", os.path.join(tmp, name)], capture_output=True, text=True)
        check(ident.returncode == 0 and ident.stdout == "PNG 3 2", "identify %s: %r %r" % (name, ident.stdout, ident.stderr))
        check(magick_rgba(os.path.join(tmp, name)) == want[2], "ImageMagick reads %s" % name)
    check(not os.path.exists(os.path.join(tmp, "no-such-dir")), "failed save leaves nothing")
    d = open(os.path.join(tmp, "tiny.png"), "rb").read()
    check(len(d) == 45 + struct.unpack(">I", d[33:37])[0] + 12, "layout of the 1x1 PNG")
    check(zlib.decompress(d[41:41 + struct.unpack(">I", d[33:37])[0]]) == bytes([0, 10, 20, 30, 255]),
          "the 1x1 PNG's scanline")
    check(open(os.path.join(tmp, "text.img"), "rb").read(4) != b"\x89PNG", "other suffixes write molded text")
    check(lines[6] == "3x2" and loaded_pixels(lines[6:8])[1] ==
          [expected_pixel((r, g, b, 255 - t)) for r, g, b, t in pixels], "saved pixels read back: %r" % lines[6:8])

    # Reading files ImageMagick made: every PNG filter type, grey, RGB, RGBA, palette, interlaced
    # and 16-bit PNGs, JPEG, GIF (with and without a clear colour), BMP, TGA and PSD.
    names = sorted(f for f in os.listdir(fixtures) if f.split(".")[-1] in ("png", "jpg", "gif", "bmp", "tga", "psd"))
    script = "".join('img: load %%%s\nprint img/size\nrepeat i length? img [prin mold pick img i prin " "]\nprint ""\n'
                     % os.path.join(fixtures, n) for n in names)
    lines, err = run(script, tmp)
    check(len(lines) == 2 * len(names), "load of every fixture: %s" % err)
    for k, n in enumerate(names):
        size, got = loaded_pixels(lines[2 * k:2 * k + 2])
        want = [expected_pixel(p) for p in magick_rgba(os.path.join(fixtures, n))]
        check(size == "6x4" and len(got) == 24, "%s size %s" % (n, size))
        # JPEG decoders may round differently; 16 bits are cut to 8 by truncation or by rounding;
        # a PSD's half-clear colours are stored blended with white, and taken out again with
        # rounding of its own
        slack = 8 if n.endswith(".jpg") else 6 if n.endswith(".psd") else 1 if n.startswith("deep16") else 0
        worst = max(max(abs(a - b) for a, b in zip(p, q)) for p, q in zip(got, want))
        check(worst <= slack, "%s pixels differ by %d from ImageMagick's" % (n, worst))
        check(all(len(p) == 4 for p in got), "%s pixels have four components" % n)

    # Undecodable data whose header states a size gives a blank image of that size.
    jpg = open(os.path.join(fixtures, "photo.jpg"), "rb").read()
    sof = jpg.index(b"\xff\xc0")
    cases = {
        "cut.jpg": jpg[:sof + 20],
        "cut.png": open(os.path.join(fixtures, "rgba.png"), "rb").read()[:40],
        "bad.gif": b"GIF89a" + struct.pack("<HH", 7, 5) + b"\x00" * 8,
        "bad.bmp": b"BM" + b"\x00" * 12 + struct.pack("<Iii", 40, 9, -3) + b"\x00" * 8,
        "huge.png": b"\x89PNG\r\n\x1a\n" + b"\x00\x00\x00\x0dIHDR" + struct.pack(">II", 2000000000, 2000000000) + b"\x00" * 9,
    }
    for name, data in cases.items():
        open(os.path.join(tmp, name), "wb").write(data)
    # A size beyond the pixel cap raises no-memory before anything is allocated.
    lines, err = run("foreach f [%cut.jpg %cut.png %bad.gif %bad.bmp] [img: load f print [img/size mold img/1]]\n"
                     "print get in disarm try [load %huge.png] 'id\n", tmp)
    check(lines == ["6x4 0.0.0.0", "6x4 0.0.0.0", "7x5 0.0.0.0", "9x3 0.0.0.0", "no-memory"],
          "header fallbacks: %r %s" % (lines, err))

if failures:
    sys.exit("%d failure(s)" % len(failures))
print("ok")
