#!/usr/bin/env python3
"""The form example under a private X server: xdotool types into its fields and clicks
Submit; a wrong age keeps the form open with its complaint, a right one prints the values.

usage: layout_xvfb_test.py QUARN-VIEW SOURCE-DIR
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

# Run headless first, with view replaced, to learn where layout put the faces.
WHERE = """
view: func [panel] [
    foreach w [name age mail] [print [w get in get w 'offset]]
    foreach f panel/pane [if all [f/style = 'button f/text = "Submit"] [print ["submit" f/offset]]]
]
do %{example}
"""


def free_display():
    for _ in range(200):
        n = random.randint(100, 900)
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise SystemExit("no free display number")


def face_offsets(binary, example, tmp):
    script = os.path.join(tmp, "where.q")
    with open(script, "w") as f:
        f.write(WHERE.format(example=example))
    env = dict(os.environ, Q2_HEADLESS="1")
    env.pop("DISPLAY", None)
    out = subprocess.run([binary, script], env=env, check=True, capture_output=True, text=True, timeout=30).stdout
    spots = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and "x" in parts[1]:
            x, y = parts[1].split("x")
            spots[parts[0]] = (int(x), int(y))
    return spots


def main():
    binary = os.path.abspath(sys.argv[1])
    example = os.path.join(sys.argv[2], "examples", "form.q")
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"skipped: {tool} missing")
            return 0
    if not os.path.exists(os.path.join(os.path.dirname(binary), "quarn-view-gtk.so")):
        print("skipped: no GTK plugin beside the interpreter")
        return 0
    tmp = tempfile.mkdtemp()
    spots = face_offsets(binary, example, tmp)
    assert set(spots) == {"name", "age", "mail", "submit"}, spots

    n = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = None
    try:
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.05)
        xenv = dict(os.environ, DISPLAY=f":{n}", NO_AT_BRIDGE="1")
        xenv.pop("Q2_HEADLESS", None)
        xenv.pop("WAYLAND_DISPLAY", None)
        app = subprocess.Popen([binary, example], env=xenv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        win = None
        for _ in range(80):
            time.sleep(0.25)
            found = subprocess.run(["xdotool", "search", "--name", "QUARN"], env=xenv, capture_output=True, text=True)
            if found.stdout.split():
                win = found.stdout.split()[0]
                break
        assert win, "the form's window never appeared"
        time.sleep(0.5)
        geo = subprocess.run(["xdotool", "getwindowgeometry", win], env=xenv, capture_output=True, text=True).stdout
        pos = geo.split("Position:")[1].split()[0].split(",")
        ox, oy = int(pos[0]), int(pos[1])

        def click(name):
            x, y = spots[name]
            subprocess.run(["xdotool", "mousemove", str(ox + x + 10), str(oy + y + 8), "click", "1"], env=xenv, check=True)
            time.sleep(0.3)

        def type_into(name, text):
            click(name)
            subprocess.run(["xdotool", "key", "ctrl+a"], env=xenv, check=True)
            subprocess.run(["xdotool", "type", "--delay", "30", text], env=xenv, check=True)
            time.sleep(0.3)

        type_into("name", "Ada")
        type_into("age", "old")
        type_into("mail", "ada@example.org")
        click("submit")
        time.sleep(0.5)
        assert app.poll() is None, "a wrong age closed the form: " + app.stdout.read()
        type_into("age", "36")
        click("submit")
        out, _ = app.communicate(timeout=20)
    finally:
        if app and app.poll() is None:
            app.kill()
        xvfb.kill()
    want = 'Submitted: "Ada" "36" "ada@example.org"'
    if want not in out:
        print("expected", want, "got:", out)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
