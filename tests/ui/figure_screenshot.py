"""Takes a picture of the Figure window for the documentation: starts the
program on an X display, chooses sample item N from the sample box with the
keyboard, presses Check Input and Figure with the mouse, waits for the
drawing and saves the Figure window's area.

usage: xvfb-run -a -s "-screen 0 1400x800x24" python3 figure_screenshot.py PATH/TO/cradlewise N OUT.png
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_user  # noqa: E402
from screenshot import pick_sample_and_check, save_area  # noqa: E402


def main():
    program, item, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    try:
        with x11_user.program_window(program) as (proc, (w, h, x, y)):
            d = x11_user.Display()
            try:
                pick_sample_and_check(d, x, y, item)
                d.click(x + 712 + 44, y + 8 + 12)  # Figure
            finally:
                d.close()
            figure = x11_user.wait_for_window("Figure", proc, timeout=30)
            if not figure:
                print("no Figure window appeared")
                return 1
            time.sleep(3)  # large figures are laid out beside the window
            _, fw, fh, fx, fy = x11_user.find_window("Figure")
            save_area(out, fw, fh, fx, fy)
            return 0
    except x11_user.NoWindow as e:
        print(e)
        return 1


if __name__ == "__main__":
    sys.exit(main())
