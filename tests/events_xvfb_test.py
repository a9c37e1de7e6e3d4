#!/usr/bin/env python3
"""Events in a real window under a private X server, driven by xdotool: clicks on a canvas,
on a face nested in it and on a button; typing into a field, then Return, F5 and Escape; a
close request sent as a window manager sends it, refused by the window's detect and then
accepted. The script prints what its feels and actions received.

usage: events_xvfb_test.py QUARN-VIEW
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_xvfb_test import skip_reason, start_xvfb, stop  # noqa: E402

SCRIPT = r"""
report: func [who act ev] [if find [down up] act [print [who act ev/offset]]]
inner: make object! [text: "inner" offset: 20x20 size: 40x40 color: 200.0.0
    feel: make object! [engage: func [f a e] [report "inner" a e]]]
canvas: make object! [text: "canvas" offset: 10x10 size: 150x100 color: 0.0.200 pane: reduce [inner]
    feel: make object! [engage: func [f a e] [report "canvas" a e]]]
fld: make object! [style: 'field text: "" offset: 120x130 size: 150x30]
btn: make object! [style: 'button text: "Press" offset: 10x130 size: 100x30
    action: [print ["button; field holds" mold fld/text]]]
closes: 0
win: make object! [text: "events" offset: 100x100 size: 320x240 pane: reduce [canvas btn fld]
    feel: make object! [detect: func [f e] [
        if e/type = 'key [
            print ["key" mold e/key]
            if e/key = #"^M" [print ["return; field holds" mold fld/text]]
        ]
        if e/type = 'close [
            closes: closes + 1
            print ["close asked" closes]
            if closes = 1 [return none]
        ]
        e
    ]]]
print "shown"
view win
print "closed"
"""

EXPECTED = ["shown", "canvas down 100x80", "canvas up 100x80", "inner down 10x10", "inner up 10x10",
            'key #"^M"', 'return; field holds "hello"', "key f5", 'key #"^["',
            'button; field holds "hello"', "close asked 1", "close asked 2", "closed"]
ORIGIN = (100, 100)


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def ask_to_close(display, window):
    """What a window manager sends when the user clicks a window's close button."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    ev = XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    x.XSendEvent(d, window, 0, 0, ctypes.byref(ev))
    x.XFlush(d)
    x.XCloseDisplay(d)


def main():
    binary = os.path.abspath(sys.argv[1])
    skip = skip_reason(binary, ("Xvfb", "xdotool"))
    if skip:
        print("skipped:", skip)
        return 0
    tmp = tempfile.mkdtemp()
    script = os.path.join(tmp, "events.q")
    with open(script, "w") as f:
        f.write(SCRIPT)
    xvfb, display = start_xvfb("640x480x24")
    app = None
    try:
        env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1")
        env.pop("Q2_HEADLESS", None)
        env.pop("WAYLAND_DISPLAY", None)
        app = subprocess.Popen([binary, "-q", script], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True)
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "QUARN - events"], env=env,
                               capture_output=True, text=True, timeout=30).stdout.split()
        window = int(found[0])
        time.sleep(0.5)

        def xdo(*args):
            subprocess.run(["xdotool", *args], env=env, check=True)
            time.sleep(0.25)

        def click(x, y):
            xdo("mousemove", str(ORIGIN[0] + x), str(ORIGIN[1] + y), "click", "1")

        click(110, 90)   # the canvas, outside its nested face
        click(40, 40)    # the nested face
        click(200, 145)  # the field
        xdo("type", "--delay", "50", "hello")
        xdo("key", "Return")
        xdo("key", "F5")
        xdo("key", "Escape")
        click(60, 145)   # the button
        ask_to_close(display, window)
        time.sleep(0.5)
        if app.poll() is not None:
            print("the window closed although its detect refused")
            print(app.stdout.read())
            return 1
        ask_to_close(display, window)
        asked = time.time()
        out, _ = app.communicate(timeout=15)
        took = time.time() - asked
        lines = [line for line in out.splitlines() if line]
        if lines != EXPECTED:
            print("expected:", EXPECTED)
            print("got:     ", lines)
            return 1
        if took > 1.0:
            print(f"the script went on {took:.2f} s after its window closed")
            return 1
        print("ok")
        return 0
    finally:
        stop(app, xvfb, tmp)


if __name__ == "__main__":
    sys.exit(main())
