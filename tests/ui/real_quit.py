"""The real program under a window manager, quitting with unsaved work: type
a trefoil and press Check Input (the verdict helper starts), open the
Collection window and add the figure, then press Quit in the main window.
The collection asks first; Cancel must leave both windows on the screen and
the program running. Quit again and Discard: the program, the verdict helper
and every other process it started must be gone within a few seconds.

Keys and windows through xdotool; the window manager is openbox.

usage: real_quit.py PATH/TO/cradlewise
"""
import os
import subprocess
import sys
import tempfile
import time

MAIN = r"^LOM v 1\.00$"
COLLECTION = r"^Collection - untitled"
QUESTION = r"^Collection$"  # the unsaved-changes question over the Collection window
ADD_NAME = r"^Add current figure$"


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def windows(pattern):
    return xdotool("search", "--onlyvisible", "--name", pattern)


def title(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.strip()


def wait_until(what, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        got = what()
        if got:
            return got
        time.sleep(0.2)
    return None


def wait_window(pattern, timeout=20):
    found = wait_until(lambda: windows(pattern), timeout)
    return found[0] if found else None


def press(wid, *keys):
    """Makes `wid` the active window and presses the keys in it."""
    xdotool("windowactivate", "--sync", wid)
    time.sleep(0.3)
    xdotool("key", "--clearmodifiers", *keys)


def parents():
    """pid -> parent pid of every process."""
    out = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        out[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])
    return out


def descendants(pid):
    children, found, todo = {}, set(), [pid]
    for child, parent in parents().items():
        children.setdefault(parent, []).append(child)
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in found:
                found.add(child)
                todo.append(child)
    return found


def name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def alive(pid):
    """A process that still runs (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def helper_built(program):
    """Whether the verdict helper is where the program looks for it (a build
    without the verdict has none)."""
    here = os.path.dirname(os.path.abspath(program))
    places = [here, os.path.join(here, "..", "libexec", "cradlewise"), os.path.join(here, "..", "topology")]
    return any(os.access(os.path.join(p, "cradlewise-verdict"), os.X_OK) for p in places)


def start_window_manager():
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def managing():
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
        return "window id" in out

    if not wait_until(managing, 15):
        wm.kill()
        raise RuntimeError("openbox did not start")
    return wm


def run(program, home):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    seen = set()  # every process the program started, as far as seen
    try:
        main = wait_window(MAIN, 30)
        if not main:
            return "no main window appeared"
        time.sleep(0.5)
        xdotool("windowactivate", "--sync", main)
        xdotool("mousemove", "--window", main, "200", "100", "click", "1")  # into Input
        xdotool("type", "--delay", "30", "1 -2 3 -1 2 -3")
        press(main, "alt+c")  # Check Input: the verdict helper starts

        def helper():
            seen.update(descendants(proc.pid))
            return [p for p in seen if name(p).startswith("cradlewise-verd")]

        if helper_built(program) and not wait_until(helper, 30):
            return "no verdict helper was started"

        press(main, "alt+o")  # Collection
        collection = wait_window(COLLECTION)
        if not collection:
            return "the Collection window did not open"
        press(collection, "alt+d")  # Add current figure
        if not wait_window(ADD_NAME):
            return "Add current figure did not ask for a name"
        xdotool("type", "--delay", "30", "Trefoil")
        xdotool("key", "Return")
        if not wait_until(lambda: title(collection).endswith("*"), 10):
            return f"the figure was not added (the window's title is {title(collection)!r})"

        for answer in ("Cancel", "Discard"):
            seen.update(descendants(proc.pid))
            press(main, "alt+q")
            question = wait_window(QUESTION)
            if not question:
                return f"Quit did not ask about the unsaved collection (before {answer})"
            xdotool("windowactivate", "--sync", question)
            # Escape is Cancel; Discard is the button after Save, the default.
            xdotool("key", *(["Escape"] if answer == "Cancel" else ["Tab", "space"]))
            if not wait_until(lambda: not windows(QUESTION), 10):
                return f"the question stayed open after {answer}"
            if answer == "Cancel":
                time.sleep(1)
                if proc.poll() is not None:
                    return f"the program ended after Cancel (status {proc.returncode})"
                missing = [what for what, pattern in (("main", MAIN), ("Collection", COLLECTION)) if not windows(pattern)]
                if missing:
                    return f"after Cancel, the {' and the '.join(missing)} window(s) are no longer shown"
                seen.update(descendants(proc.pid))

        try:
            status = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            shown = [title(w) for w in windows(".")]
            return f"the program still runs 10 s after Discard; windows shown: {shown}"
        if status != 0:
            return f"the program ended with status {status}\n{proc.stdout.read().decode(errors='replace')}"
        left = wait_until(lambda: not [p for p in seen if alive(p)], 5)
        if not left:
            return "processes the program started still run: " + ", ".join(
                f"{p} {name(p)}" for p in sorted(seen) if alive(p))
        return None
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        for p in seen:
            if alive(p):
                try:
                    os.kill(p, 9)
                except OSError:
                    pass


def main():
    wm = start_window_manager()
    try:
        with tempfile.TemporaryDirectory() as home:  # the program's settings, not the user's
            failure = run(sys.argv[1], home)
    finally:
        wm.terminate()
        wm.wait()
    if failure:
        print(failure)
        return 1
    print("Cancel kept both windows; after Discard the program and its helper ended")
    return 0


if __name__ == "__main__":
    sys.exit(main())
