#!/usr/bin/env python3
"""The file requester and the alert box on a private X server, answered as a user would:
a path typed into the chooser and Return (open, then save over an existing file, which
asks first), then Return on the alert. The script prints what each dialog answered.

usage: dialogs_xvfb_test.py QUARN-VIEW [SCREENSHOT-DIR]
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_xvfb_test import skip_reason, start_xvfb, stop  # noqa: E402

SCRIPT = """
win: make object! [text: "dialogs" offset: 40x40 size: 300x200 color: 200.200.255]
view/new win
print mold request-file/only/filter "*.txt"
print mold request-file/only/save
alert [42 "is the answer"]
print "alert done"
"""


class Session:
    def __init__(self, env, app, keep):
        self.env, self.app, self.keep, self.lines = env, app, keep, []

    def x(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.split()

    def window(self, name, timeout=15):
        end = time.time() + timeout
        while time.time() < end:
            found = self.x("search", "--onlyvisible", "--name", name)
            if found:
                return found[0]
            time.sleep(0.2)
        raise AssertionError(f"no window named {name!r}")

    def dialogs(self):
        """Visible dialog windows (the chooser's completion pop-up is not one)."""
        count = 0
        for w in self.x("search", "--onlyvisible", "--class", "quarn-view"):
            kind = subprocess.run(["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"], env=self.env, capture_output=True,
                                  text=True).stdout
            count += "_NET_WM_WINDOW_TYPE_DIALOG" in kind
        return count

    def shot(self, name):
        if self.keep:
            time.sleep(0.5)
            subprocess.run(["import", "-window", "root", os.path.join(self.keep, name)], env=self.env, check=True)

    def next_line(self, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            line = self.app.stdout.readline()
            if line and not line.startswith("QUARN"):
                return line.rstrip("\n")
        raise AssertionError("the script printed nothing more")

    def answer_when(self, until, tries=4):
        """Presses Return (the chooser's completion may take the first) until `until` holds."""
        for _ in range(tries):
            self.x("key", "Return")
            time.sleep(0.8)
            if until():
                return True
        return False


def main():
    binary = os.path.abspath(sys.argv[1])
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    skip = skip_reason(binary, ("Xvfb", "import", "xdotool", "xprop"))
    if skip:
        print("skipped:", skip)
        return 0
    tmp = tempfile.mkdtemp()
    for name in ("one.txt", "two.txt", "pic.png"):
        open(os.path.join(tmp, name), "w").close()
    with open(os.path.join(tmp, "dialogs.q"), "w") as f:
        f.write(SCRIPT)
    xvfb, display = start_xvfb("1280x1024x24")  # the chooser is larger than 800x600 by default
    app = None
    try:
        # No session bus here: the chooser keeps its settings in memory.
        env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory")
        env.pop("Q2_HEADLESS", None)
        env.pop("WAYLAND_DISPLAY", None)
        app = subprocess.Popen([binary, "dialogs.q"], cwd=tmp, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        s = Session(env, app, keep)

        def type_into(title, path):
            s.x("windowfocus", "--sync", s.window(title))
            s.x("type", "--delay", "30", path)

        # Open: the chooser answers the file typed.
        type_into("Select a File:", os.path.join(tmp, "two.txt"))
        s.shot("dialogs_open.png")
        s.answer_when(lambda: not s.x("search", "--onlyvisible", "--name", "Select a File:"))
        got = s.next_line()
        assert got == "%" + os.path.join(tmp, "two.txt"), got

        # Save over an existing file: a confirmation comes up first, and Return replaces.
        type_into("Select a File:", os.path.join(tmp, "one.txt"))
        assert s.answer_when(lambda: s.dialogs() == 2), "no overwrite confirmation"
        s.shot("dialogs_confirm.png")
        s.x("key", "Return")
        got = s.next_line()
        assert got == "%" + os.path.join(tmp, "one.txt"), got

        # The alert box, under its caption, goes with Return.
        w = s.window("QUARN/Dada")
        s.shot("dialogs_alert.png")
        s.x("windowfocus", "--sync", w)
        s.x("key", "Return")
        got = s.next_line()
        assert got == "alert done", got
        app.wait(timeout=10)
        print("ok")
        return 0
    except AssertionError as e:
        print("failed:", e)
        return 1
    finally:
        stop(app, xvfb, tmp)


if __name__ == "__main__":
    sys.exit(main())
