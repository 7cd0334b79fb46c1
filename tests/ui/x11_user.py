"""Plays the user on an X display: finds a top-level window by its caption,
moves the pointer and clicks, presses keys (through the XTEST extension) and
asks a window to close the way a window manager's close box does.

Uses only libX11 and libXtst, loaded with ctypes, and xwininfo.
"""
import contextlib
import ctypes
import os
import re
import subprocess
import time

_x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
_xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

_CLIENT_MESSAGE = 33
XK_ALT_L = 0xFFE9
XK_DOWN = 0xFF54


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


class Display:
    def __init__(self):
        self.dpy = _x11.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the X display")

    def close(self):
        _x11.XCloseDisplay(self.dpy)

    def _sync(self):
        _x11.XSync(self.dpy, 0)

    def click(self, x, y):
        _xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self._sync()
        time.sleep(0.1)
        _xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        _xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self._sync()

    def key(self, keysym, with_alt=False):
        code = _x11.XKeysymToKeycode(self.dpy, keysym)
        alt = _x11.XKeysymToKeycode(self.dpy, XK_ALT_L)
        if with_alt:
            _xtst.XTestFakeKeyEvent(self.dpy, alt, 1, 0)
        _xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        _xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        if with_alt:
            _xtst.XTestFakeKeyEvent(self.dpy, alt, 0, 0)
        self._sync()

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, what a window manager's close box sends."""
        ev = _Event()
        ev.xclient.type = _CLIENT_MESSAGE
        ev.xclient.window = window
        ev.xclient.message_type = _x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = _x11.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0
        if not _x11.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev)):
            raise RuntimeError("XSendEvent failed")
        self._sync()


def find_window(caption):
    """(id, width, height, x, y) of the mapped top-level window with this
    caption, or None."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    quoted = '"' + caption + '"'
    for line in tree.splitlines():
        line = line.strip()
        m = re.match(r'(0x[0-9a-f]+) "(.*)":.*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s', line + " ")
        if not m or '"' + m.group(2) + '"' != quoted:
            continue
        wid = int(m.group(1), 16)
        info = subprocess.run(["xwininfo", "-id", hex(wid)], capture_output=True, text=True).stdout
        if "IsViewable" not in info:
            continue
        ax = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        ay = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        w = int(re.search(r"Width:\s+(\d+)", info).group(1))
        h = int(re.search(r"Height:\s+(\d+)", info).group(1))
        return wid, w, h, ax, ay
    return None


def wait_for_window(caption, proc, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if proc.poll() is not None:
            return None
        found = find_window(caption)
        if found:
            time.sleep(0.5)  # let the program finish painting
            return found
        time.sleep(0.2)
    return None


MAIN_CAPTION = "LOM v 1.00"


class NoWindow(Exception):
    """The program showed no window with the caption in time."""


@contextlib.contextmanager
def program_window(program, caption=MAIN_CAPTION, timeout=30):
    """Starts `program` on the display (Qt's xcb platform) and waits for its
    window: yields the process and the window's (width, height, x, y).
    Raises NoWindow when none appears; the program is killed at the end."""
    proc = subprocess.Popen([program], env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    try:
        found = wait_for_window(caption, proc, timeout)
        if not found:
            raise NoWindow(f"no window captioned {caption!r} appeared")
        yield proc, found[1:]
    finally:
        proc.kill()
        proc.wait()
