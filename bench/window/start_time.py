"""How long the window takes to appear: from starting the program to its
main window mapped (viewable) on the X display, over several starts; prints
the least, the median and the largest. Run under an X server, for instance
through start_time.sh (a virtual one).

usage: start_time.py PATH/TO/cradlewise [RUNS]
"""
import os
import subprocess
import sys
import time

CAPTION = "LOM v 1.00"


def shown():
    out = subprocess.run(["xwininfo", "-name", CAPTION], capture_output=True, text=True).stdout
    return "Map State: IsViewable" in out


def one_start(program):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    start = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        while not shown():
            if proc.poll() is not None:
                raise SystemExit(f"start_time: {program} ended (status {proc.returncode}) before its window "
                                 f"appeared:\n{proc.stderr.read()}")
            if time.monotonic() - start > 30:
                raise SystemExit("start_time: no window after 30 s")
        return time.monotonic() - start
    finally:
        proc.terminate()
        proc.wait()
        time.sleep(0.3)  # the window goes before the next start


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    times = sorted(one_start(sys.argv[1]) for _ in range(runs))
    print(f"window shown after: least {times[0]:.3f} s, median {times[len(times) // 2]:.3f} s, "
          f"largest {times[-1]:.3f} s ({runs} starts)")


if __name__ == "__main__":
    main()
