"""The real program on an X display, driven with the mouse and keys: choose
"LOM Figure 1", press Check Input, then Suggest. The result box must open,
and 8 seconds later it must still be the box that takes the keys: no
progress box ("Suggest") may be open over it, then or after it closes.

usage: real_suggest.py PATH/TO/cradlewise
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_user  # noqa: E402
from screenshot import pick_sample_and_check  # noqa: E402

RESULT = "Suggested weave changes"
PROGRESS = "Suggest"
SUGGEST_CENTRE = (128 + 88 // 2, 280 + 25 // 2)
XK_RETURN = 0xFF0D


def run(program):
    proc = subprocess.Popen([program], env=dict(os.environ, QT_QPA_PLATFORM="xcb"),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        found = x11_user.wait_for_window("LOM v 1.00", proc, timeout=30)
        if not found:
            return "no main window appeared"
        _, _, _, x, y = found
        d = x11_user.Display()
        try:
            pick_sample_and_check(d, x, y, 0)
            d.click(x + SUGGEST_CENTRE[0], y + SUGGEST_CENTRE[1])
            if not x11_user.wait_for_window(RESULT, proc, timeout=20):
                return "the result box did not open"
            time.sleep(8)
            if x11_user.find_window(PROGRESS):
                return "a progress box is open over the finished search"
            if not x11_user.find_window(RESULT):
                return "the result box closed by itself"
            # The list takes the keys: Enter uses the chosen set and closes it.
            for _ in range(5):
                d.key(XK_RETURN)
                time.sleep(1)
                if not x11_user.find_window(RESULT):
                    break
            else:
                return "the result box does not take the keys"
            time.sleep(2)
            if x11_user.find_window(PROGRESS):
                return "a progress box opened after the result box closed"
        finally:
            d.close()
        return None
    finally:
        proc.kill()
        proc.wait()


def main():
    failure = run(sys.argv[1])
    if failure:
        print(failure)
        return 1
    print("the result box was usable and no progress box was left")
    return 0


if __name__ == "__main__":
    sys.exit(main())
