"""Plays a first session on the real program under an X server: clicks into
Input, types LOM Figure 1's sequence, presses Check Input (Alt+C) and
Analyse Sequence (Alt+A), and checks that the program started its verdict
helper (a child process) from the place expected. With OUT.png it saves
the window's area as a picture (the main window picture of the user's
guide).

usage: xvfb-run -a -s "-screen 0 1100x700x24" python3 drive_window.py PROGRAM [--helper PATH] [OUT.png]
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
import x11_user  # noqa: E402

SEQUENCE = "3 -4 -5 -2 1 -3 4 5 2 -1"


def children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                out.append(os.path.realpath(f"/proc/{entry}/exe"))
        except (OSError, IndexError, ValueError):
            pass
    return out


def type_text(d, text):
    for ch in text:
        d.key(ord(ch))  # Latin-1 keysyms are the characters' codes
        time.sleep(0.03)


def main():
    args = sys.argv[1:]
    helper = None
    if "--helper" in args:
        i = args.index("--helper")
        helper = os.path.realpath(args[i + 1])
        del args[i:i + 2]
    program = args[0]
    out = args[1] if len(args) > 1 else None
    try:
        with x11_user.program_window(program) as (proc, (w, h, x, y)):
            d = x11_user.Display()
            try:
                d.click(x + 200, y + 95)  # into Input
                time.sleep(0.3)
                type_text(d, SEQUENCE)
                time.sleep(0.3)
                d.key(ord("c"), with_alt=True)  # Check Input
                time.sleep(1.5)
                d.key(ord("a"), with_alt=True)  # Analyse Sequence
                time.sleep(3.0)  # the verdict comes from the helper
                d.click(x + w - 60, y + h - 20)  # a plain spot: no button shows the pointer
                time.sleep(0.5)
            finally:
                d.close()
            helpers = [c for c in children(proc.pid) if os.path.basename(c) == "cradlewise-verdict"]
            print("verdict helper started:", ", ".join(helpers) if helpers else "none")
            if out:
                subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", out], check=True)
            if proc.poll() is not None:
                print("the program ended by itself, status", proc.returncode)
                return 1
            if not helpers:
                return 1
            if helper and helper not in helpers:
                print("expected the helper at", helper)
                return 1
            return 0
    except x11_user.NoWindow as e:
        print(e)
        return 1


if __name__ == "__main__":
    sys.exit(main())
