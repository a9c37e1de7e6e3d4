#!/usr/bin/env python3
"""A real window under a private X server: a script shows a window with two canvases, a
button, a field, a check box and two radio buttons; the screen's pixels over the canvases and the window
background must be those the in-memory backend paints for the same window. Clicking the
button runs its action, `unview`, which closes the window and ends the event loop.

usage: window_xvfb_test.py QUARN-VIEW [SCREENSHOT-DIR]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

WINDOW = """
win: make object! [
    text: "xvfb test" offset: 100x100 size: 320x240 color: none
    effect: [gradient 200.40.40 40.40.200]
    pane: reduce [
        make object! [offset: 10x10 size: 100x80 text: none edge: make object! [size: 1x1 color: 0.0.0]
            effect: [arrow 255.255.0 0.9 rotate 90]]
        make object! [offset: 120x10 size: 100x80 color: 0.128.0 effect: [gradient 255.255.0 0.0.255]
            edge: make object! [size: 2x2 color: 255.255.255]]
        make object! [style: 'button offset: 10x120 size: 100x30 text: "Close"
            action: [print mold reduce [win/pane/4/text win/pane/5/data win/pane/6/data win/pane/7/data] unview]]
        make object! [style: 'field offset: 120x120 size: 150x30 text: "typed"]
        make object! [style: 'check offset: 10x170 size: 120x24 text: "Check" data: true]
        make object! [style: 'radio offset: 150x170 size: 70x24 text: "One" data: true]
        make object! [style: 'radio offset: 230x170 size: 70x24 text: "Two"]
    ]
]
view/new win
print "shown"
"""

# Regions compared exactly (x, y, w, h in client coordinates): both canvases and the
# window background below the controls.
REGIONS = [(10, 10, 100, 80), (120, 10, 100, 80), (0, 200, 320, 40), (230, 0, 90, 110)]
ORIGIN = (100, 100)


def raw_rgb(png):
    out = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", png], check=True, capture_output=True, text=True).stdout
    w, h = map(int, size.split())
    return w, h, out


def pixel(img, x, y):
    w, _, data = img
    i = (y * w + x) * 3
    return tuple(data[i:i + 3])


def free_display():
    for _ in range(200):
        n = random.randint(100, 900)
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise SystemExit("no free display number")


def skip_reason(binary, tools):
    """Why an X server test cannot run here, or None."""
    for tool in tools:
        if not shutil.which(tool):
            return f"{tool} missing"
    if not os.path.exists(os.path.join(os.path.dirname(binary), "quarn-view-gtk.so")):
        return "no GTK plugin beside the interpreter"
    return None


def start_xvfb(screen):
    """A private X server of the given screen size ("640x480x24"), ready: (process, display)."""
    n = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", screen, "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{n}"):
            break
        time.sleep(0.05)
    return xvfb, f":{n}"


def stop(app, xvfb, tmp):
    """Ends the interpreter if it still runs and the X server, and removes the files."""
    if app and app.poll() is None:
        app.kill()
    xvfb.terminate()
    xvfb.wait(timeout=10)
    shutil.rmtree(tmp, ignore_errors=True)


def region_mismatches(shot, predicted, ox, oy):
    bad = []
    for (rx, ry, rw, rh) in REGIONS:
        for y in range(ry, ry + rh):
            for x in range(rx, rx + rw):
                a, b = pixel(shot, ox + x, oy + y), pixel(predicted, x, y)
                if a != b:
                    bad.append((x, y, a, b))
    return bad


def main():
    binary = os.path.abspath(sys.argv[1])
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    skip = skip_reason(binary, ("Xvfb", "import", "convert", "xdotool"))
    if skip:
        print("skipped:", skip)
        return 0
    # The toolkit is a plugin loaded on the first window operation, never linked in.
    libs = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    if "gtk" in libs or "gdk" in libs:
        print("the interpreter links the toolkit:", libs)
        return 1
    tmp = tempfile.mkdtemp()
    script = os.path.join(tmp, "win.q")

    # The prediction: the same window painted in memory, kept when it closes.
    with open(script, "w") as f:
        f.write(WINDOW + "unview\n")
    env = dict(os.environ, Q2_HEADLESS="1", Q2_HEADLESS_SNAPSHOT=os.path.join(tmp, "predicted"))
    env.pop("DISPLAY", None)
    subprocess.run([binary, script], env=env, check=True, capture_output=True, timeout=30)
    predicted = raw_rgb(os.path.join(tmp, "predicted1.png"))
    assert predicted[:2] == (320, 240), predicted[:2]

    xvfb, display = start_xvfb("640x480x24")
    app = None
    try:
        xenv = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1")
        xenv.pop("Q2_HEADLESS", None)
        xenv.pop("WAYLAND_DISPLAY", None)
        with open(script, "w") as f:
            f.write(WINDOW + "do-events\nprint \"closed\"\nprint length? system/view/screen-face/pane\n"
                    "print system/view/screen-face/size\n")
        app = subprocess.Popen([binary, script], env=xenv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        shot_png = os.path.join(tmp, "shot.png")
        bad = None
        for _ in range(40):  # the window maps and paints asynchronously
            time.sleep(0.25)
            subprocess.run(["import", "-display", display, "-window", "root", shot_png], check=True,
                           capture_output=True)
            shot = raw_rgb(shot_png)
            bad = region_mismatches(shot, predicted, *ORIGIN)
            if not bad:
                break
        if keep:
            shutil.copy(shot_png, os.path.join(keep, "window_xvfb_shot.png"))
            shutil.copy(os.path.join(tmp, "predicted1.png"), os.path.join(keep, "window_xvfb_predicted.png"))
        if bad:
            print(f"{len(bad)} pixels differ, first: {bad[:5]}")
            return 1
        # Typing into the field and unchecking the box reach the faces before the button's
        # action runs; the action closes the window and ends the loop.
        def click(x, y):
            subprocess.run(["xdotool", "mousemove", str(ORIGIN[0] + x), str(ORIGIN[1] + y), "click", "1"],
                           env=xenv, check=True)
            time.sleep(0.2)
        click(260, 135)
        subprocess.run(["xdotool", "type", "--delay", "50", "xy"], env=xenv, check=True)
        time.sleep(0.2)
        click(20, 182)
        click(240, 182)
        click(60, 135)
        out, _ = app.communicate(timeout=15)
        lines = [l for l in out.splitlines() if l and not l.startswith("QUARN")]
        # The screen size is the display's once a window was opened.
        if lines[-5:] != ["shown", '["typedxy" false false true]', "closed", "0", "640x480"]:
            print("unexpected output:", out)
            return 1
        subprocess.run(["import", "-display", display, "-window", "root", shot_png], check=True, capture_output=True)
        if not region_mismatches(raw_rgb(shot_png), predicted, *ORIGIN):
            print("the window is still on the screen after unview")
            return 1
        print("ok")
        return 0
    finally:
        stop(app, xvfb, tmp)


if __name__ == "__main__":
    sys.exit(main())
