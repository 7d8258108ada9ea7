"""A 1 x 1 pixel X window at the screen's bottom-right corner, mapped for as
long as this process lives: the pointer's parking place between tests.

Xvfb does not move the pointer while no client has a window mapped (an
XWarpPointer is dropped then), so once the program's last window has gone
the pointer would stay wherever the test left it, or wherever Wine put it
last (the screen's centre, over the windows the program centres). With
this window mapped the harness can always park the pointer on it.

Run as a program: `python3 pointer_pad.py X Y` prints "mapped" once the
window is on the display, then lives until it is ended or the process that
started it has gone."""

import ctypes
import ctypes.util
import os
import sys
import time


class _Attributes(ctypes.Structure):
    # XSetWindowAttributes
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]


CW_OVERRIDE_REDIRECT = 1 << 9


def main(x, y):
    name = ctypes.util.find_library("X11")
    if not name:
        sys.exit("no libX11")
    xlib = ctypes.cdll.LoadLibrary(name)
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    xlib.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                             ctypes.POINTER(_Attributes)]
    xlib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    window = xlib.XCreateSimpleWindow(display, xlib.XDefaultRootWindow(display), x, y, 1, 1, 0, 0, 0)
    # Not managed by a window manager, should there be one: it stays where it is.
    attributes = _Attributes(override_redirect=1)
    xlib.XChangeWindowAttributes(display, window, CW_OVERRIDE_REDIRECT, ctypes.byref(attributes))
    xlib.XMapRaised(display, window)
    xlib.XSync(display, 0)
    print("mapped", flush=True)
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(1)


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]))
