"""Takes the screenshot of the real window for the documentation: starts the
program on an X display, chooses "LOM Figure 1" from the sample box with the
keyboard, presses Check Input and Analyse Sequence with the mouse and saves
the window's area.

usage: xvfb-run -a -s "-screen 0 1100x600x24" python3 screenshot.py PATH/TO/cradlewise OUT.png
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_user  # noqa: E402


def pick_sample_and_check(d, x, y, item):
    """Chooses sample item `item` with the keyboard and presses Check Input,
    in the main window whose top left corner is at x, y."""
    d.click(x + 504 + 150, y + 136 + 11)  # into the sample box's edit field
    time.sleep(0.3)
    for _ in range(item + 1):
        d.key(x11_user.XK_DOWN)
        time.sleep(0.1)
    time.sleep(0.3)
    d.click(x + 16 + 37, y + 136 + 12)  # Check Input
    time.sleep(0.5)


def save_area(out, w, h, x, y):
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", out], check=True)


def main():
    program, out = sys.argv[1], sys.argv[2]
    try:
        with x11_user.program_window(program) as (proc, (w, h, x, y)):
            d = x11_user.Display()
            try:
                pick_sample_and_check(d, x, y, 0)  # LOM Figure 1
                d.click(x + 16 + 52, y + 280 + 12)  # Analyse Sequence
                d.click(x + 700, y + 420)  # a plain spot, so that no button shows the pointer over it
                time.sleep(2)  # the verdict line
            finally:
                d.close()
            save_area(out, w, h, x, y)
            return 0
    except x11_user.NoWindow as e:
        print(e)
        return 1


if __name__ == "__main__":
    sys.exit(main())
