"""Starts the real program on an X display three times and ends it as a user
does: a mouse click on Quit, the Alt+Q accelerator, and the close box (the
window manager's WM_DELETE_WINDOW). Each time the window must appear with
its caption, position and size, and the program must then end by itself
with status 0.

usage: real_start.py PATH/TO/cradlewise
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_user  # noqa: E402

CAPTION = "LOM v 1.00"
QUIT_CENTRE = (893 + 75 // 2, 8 + 25 // 2)
XK_Q = 0x71


def one_run(program, how):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        found = x11_user.wait_for_window(CAPTION, proc, timeout=30)
        if not found:
            status = proc.poll()
            out = proc.stdout.read().decode(errors="replace") if status is not None else ""
            return f"{how}: no window captioned {CAPTION!r} appeared (program status {status})\n{out}"
        wid, w, h, x, y = found
        if (w, h, x, y) != (984, 451, 19, 80):
            return f"{how}: window is {w}x{h} at {x},{y}, expected 984x451 at 19,80"
        if proc.poll() is not None:
            return f"{how}: program ended before it was told to"
        d = x11_user.Display()
        try:
            if how == "Quit clicked":
                d.click(x + QUIT_CENTRE[0], y + QUIT_CENTRE[1])
            elif how == "Alt+Q":
                # A click on a plain spot of the window makes it the active
                # window, which takes keys; as a user would, press again if
                # the first press came before that.
                for _ in range(5):
                    d.click(x + 500, y + 330)
                    time.sleep(1)
                    d.key(XK_Q, with_alt=True)
                    try:
                        proc.wait(timeout=3)
                        break
                    except subprocess.TimeoutExpired:
                        pass
            else:
                d.request_close(wid)
        finally:
            d.close()
        try:
            status = proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            return f"{how}: program still running 15 s later"
        if status != 0:
            out = proc.stdout.read().decode(errors="replace")
            return f"{how}: program ended with status {status}\n{out}"
        return None
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    program = sys.argv[1]
    failures = [f for f in (one_run(program, how) for how in ("Quit clicked", "Alt+Q", "close box")) if f]
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
