"""Takes the picture of the Suggest box for the documentation: starts the
program on an X display, chooses "LOM Figure 1", presses Check Input,
Analyse Sequence and Suggest with the mouse, and saves the screen's area
that holds the main window and the result box.

usage: xvfb-run -a -s "-screen 0 1100x700x24" python3 suggest_screenshot.py PATH/TO/cradlewise OUT.png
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
    program, out = sys.argv[1], sys.argv[2]
    try:
        with x11_user.program_window(program) as (proc, (w, h, x, y)):
            d = x11_user.Display()
            try:
                pick_sample_and_check(d, x, y, 0)  # LOM Figure 1
                d.click(x + 16 + 52, y + 280 + 12)  # Analyse Sequence
                time.sleep(2)  # the verdict line
                d.click(x + 128 + 44, y + 280 + 12)  # Suggest
            finally:
                d.close()
            box = x11_user.wait_for_window("Suggested weave changes", proc, timeout=20)
            if not box:
                print("the result box did not open")
                return 1
            _, bw, bh, bx, by = box
            left, top = min(x, bx), min(y, by)
            right, bottom = max(x + w, bx + bw), max(y + h, by + bh)
            save_area(out, right - left, bottom - top, left, top)
            return 0
    except x11_user.NoWindow as e:
        print(e)
        return 1


if __name__ == "__main__":
    sys.exit(main())
