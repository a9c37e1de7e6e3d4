#!/usr/bin/env python3
"""Sound through SDL's disk audio driver: the bytes the device receives are the WAV samples.

Usage: sound_test.py QUARN-VIEW

Each run feeds the console a WAV file to play through a sound port, keeps the process alive
while the (real-time) disk driver writes, and compares the file it wrote with the samples.
The audio library must not be loaded before the first sound, and a missing audio driver must
give silence, not an error.
"""
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time

BINARY = os.path.abspath(sys.argv[1])
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def wav(rate, channels, bits, samples):
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    # An odd-sized chunk (padded) before the data, as WAV writers add.
    body = (b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"LIST" + struct.pack("<I", 3) + b"abc\0"
            + b"data" + struct.pack("<I", len(samples)) + samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def played(got, samples, silence, frame):
    """The device's bytes: silence (the device may run a moment before the samples reach it),
    the samples exactly, then silence."""
    lead = 0
    while lead < len(got) and got[lead] == silence:
        lead += 1
    lead -= lead % frame
    rest = got[lead + len(samples):]
    return got[lead:lead + len(samples)] == samples and len(rest) > 0 and set(rest) == {silence}


def sdl_loaded(pid):
    with open(f"/proc/{pid}/maps") as f:
        return "libSDL2" in f.read()


def wait_for(cond, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        if cond():
            return True
        time.sleep(0.05)
    return False


def play(wd, name, data, driver="disk", heard=None):
    """Plays the WAV bytes; answers (console output, bytes the device got, SDL loaded before).
    `heard`: a test of the device's bytes that ends the wait once they hold the samples."""
    path = os.path.join(wd, name)
    with open(path, "wb") as f:
        f.write(data)
    out_file = os.path.join(wd, name + ".raw")
    env = dict(os.environ, SDL_AUDIODRIVER=driver, SDL_DISKAUDIOFILE=out_file)
    p = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         cwd=wd, env=env)
    out = []
    reader = threading.Thread(target=lambda: out.extend(iter(lambda: p.stdout.read(1), b"")), daemon=True)
    reader.start()
    p.stdin.write(b"port: make object! [scheme: 'sound url: sound:// data: none state: none __port: true]\n")
    p.stdin.write(b"print {ready}\n")
    p.stdin.flush()
    wait_for(lambda: b"ready" in b"".join(out))
    before = sdl_loaded(p.pid)
    p.stdin.write(f"print port/state  insert port load %{name}  print port/state  print {{played}}\n".encode())
    p.stdin.flush()
    wait_for(lambda: b"played" in b"".join(out))
    # The disk driver writes in real time, and under load it may write a long silence before
    # the samples reach it: wait until the samples and some silence after them are there.
    def written():
        if not os.path.exists(out_file):
            return False
        with open(out_file, "rb") as f:
            return heard(f.read()) if heard else False
    wait_for(written, timeout=20.0 if driver == "disk" else 0.5)
    p.stdin.write(b"quit\n")
    p.stdin.flush()
    p.wait(timeout=20)
    reader.join(timeout=5)
    got = open(out_file, "rb").read() if os.path.exists(out_file) else b""
    return b"".join(out).decode("latin-1"), got, before


with tempfile.TemporaryDirectory() as wd:
    ldd = subprocess.run(["ldd", BINARY], capture_output=True, text=True).stdout
    check("SDL" not in ldd, "the program is not linked against SDL")

    # Samples that start with a byte unlike silence, so where they begin is plain.
    samples = bytes((i * 7 + (i >> 8) + 1) & 0xFF for i in range(8000))  # 0.5 s, 16-bit mono
    out, got, before = play(wd, "mono16.wav", wav(8000, 1, 16, samples),
                            heard=lambda got, s=samples: played(got, s, 0, 2))
    check(not before, "no audio library loaded before the first sound")
    check("none" in out and "500" in out, "the port's state is the playing time: " + repr(out[-80:]))
    check(played(got, samples, 0, 2), f"16-bit mono: the device received the samples ({len(got)} bytes)")

    samples = bytes((i * 13 + 1) & 0xFF for i in range(4000))  # 0.25 s, 8-bit stereo
    out, got, _ = play(wd, "stereo8.wav", wav(8000, 2, 8, samples),
                       heard=lambda got, s=samples: played(got, s, 0x80, 2))
    check("250" in out, "8-bit stereo playing time")
    check(played(got, samples, 0x80, 2), f"8-bit stereo: the device received the samples ({len(got)} bytes)")

    out, got, _ = play(wd, "nodev.wav", wav(8000, 1, 16, samples), driver="no-such-driver")
    check("500" not in out and "250" in out and "error" not in out.lower(), "no audio device: silence, no error")

sys.exit(1 if failures else 0)
