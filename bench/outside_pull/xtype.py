"""Types into a window of an X display from outside and times each key's answer.

A key press is sent with the XTEST extension (as a keyboard would send it, through the X
server); its answer is the first change of the screen inside a given rectangle (the field
typed into) that is more than a blinking cursor, seen through the DAMAGE extension on the
root window and read back with XGetImage. Times are CLOCK_MONOTONIC in milliseconds, the
program trace's clock. Only the X libraries that every X program has are used (through
ctypes): libX11, libXtst, libXdamage.
"""
import ctypes
import select
import time
from ctypes import POINTER, Structure, byref, c_char_p, c_int, c_long, c_short, c_uint, c_ulong, c_ushort, c_void_p

ZPIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFFFFFFFFFF)
DAMAGE_RAW_RECTANGLES = 0
DAMAGE_NOTIFY = 0  # offset from the extension's first event


def now_ms():
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0


class XRectangle(Structure):
    _fields_ = [("x", c_short), ("y", c_short), ("width", c_ushort), ("height", c_ushort)]


class XDamageNotifyEvent(Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("drawable", c_ulong), ("damage", c_ulong), ("level", c_int), ("more", c_int),
                ("timestamp", c_ulong), ("area", XRectangle), ("geometry", XRectangle)]


class XEvent(ctypes.Union):
    _fields_ = [("type", c_int), ("damage", XDamageNotifyEvent), ("pad", c_long * 24)]


class XImageFuncs(Structure):
    _fields_ = [("create_image", c_void_p), ("destroy_image", ctypes.CFUNCTYPE(c_int, c_void_p)),
                ("get_pixel", c_void_p), ("put_pixel", c_void_p), ("sub_image", c_void_p), ("add_pixel", c_void_p)]


class XImage(Structure):
    _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int), ("data", c_void_p),
                ("byte_order", c_int), ("bitmap_unit", c_int), ("bitmap_bit_order", c_int), ("bitmap_pad", c_int),
                ("depth", c_int), ("bytes_per_line", c_int), ("bits_per_pixel", c_int), ("red_mask", c_ulong),
                ("green_mask", c_ulong), ("blue_mask", c_ulong), ("obdata", c_void_p), ("f", XImageFuncs)]


class Display:
    def __init__(self, name):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xd = ctypes.CDLL("libXdamage.so.1")
        x = self.x
        x.XOpenDisplay.restype = c_void_p
        x.XOpenDisplay.argtypes = [c_char_p]
        x.XDefaultRootWindow.restype = c_ulong
        x.XDefaultRootWindow.argtypes = [c_void_p]
        x.XStringToKeysym.restype = c_ulong
        x.XStringToKeysym.argtypes = [c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [c_void_p, c_ulong]
        x.XConnectionNumber.argtypes = [c_void_p]
        x.XPending.argtypes = [c_void_p]
        x.XNextEvent.argtypes = [c_void_p, POINTER(XEvent)]
        x.XFlush.argtypes = [c_void_p]
        x.XSync.argtypes = [c_void_p, c_int]
        x.XGetImage.restype = POINTER(XImage)
        x.XGetImage.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_ulong, c_int]
        x.XCloseDisplay.argtypes = [c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [c_void_p, c_int, c_int, c_int, c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]
        self.xd.XDamageQueryExtension.argtypes = [c_void_p, POINTER(c_int), POINTER(c_int)]
        self.xd.XDamageCreate.restype = c_ulong
        self.xd.XDamageCreate.argtypes = [c_void_p, c_ulong, c_int]
        self.dpy = x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + name)
        self.root = x.XDefaultRootWindow(self.dpy)
        event_base, error_base = c_int(), c_int()
        if not self.xd.XDamageQueryExtension(self.dpy, byref(event_base), byref(error_base)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_event = event_base.value + DAMAGE_NOTIFY
        self.xd.XDamageCreate(self.dpy, self.root, DAMAGE_RAW_RECTANGLES)
        x.XSync(self.dpy, 0)
        self.fd = x.XConnectionNumber(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)

    def keycode(self, name):
        return self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))

    def click(self, px, py):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, px, py, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x.XSync(self.dpy, 0)

    def key(self, code, press):
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if press else 0, 0)
        self.x.XFlush(self.dpy)

    def pixels(self, rect):
        px, py, w, h = rect
        image = self.x.XGetImage(self.dpy, self.root, px, py, w, h, ALL_PLANES, ZPIXMAP)
        if not image:
            return None
        img = image.contents
        rows = [ctypes.string_at(img.data + r * img.bytes_per_line, w * 4) for r in range(h)]
        img.f.destroy_image(ctypes.cast(image, c_void_p))
        return rows

    def damaged_areas(self, timeout_ms):
        """The rectangles damaged within the time (waiting at most that long for the first)."""
        out = []
        limit = now_ms() + timeout_ms
        while True:
            while self.x.XPending(self.dpy):
                event = XEvent()
                self.x.XNextEvent(self.dpy, byref(event))
                if event.type == self.damage_event:
                    a = event.damage.area
                    out.append((a.x, a.y, a.width, a.height))
            if out:
                return out
            left = limit - now_ms()
            if left <= 0:
                return out
            select.select([self.fd], [], [], left / 1000.0)


def changed_width(before, after):
    """The width in pixels of the columns that differ between two images of the same size."""
    lo, hi = None, None
    for a, b in zip(before, after):
        if a == b:
            continue
        n = len(a) // 4
        i = 0
        while i < n and a[4 * i:4 * i + 4] == b[4 * i:4 * i + 4]:
            i += 1
        j = n - 1
        while j > i and a[4 * j:4 * j + 4] == b[4 * j:4 * j + 4]:
            j -= 1
        lo = i if lo is None else min(lo, i)
        hi = j if hi is None else max(hi, j)
    return 0 if lo is None else hi - lo + 1


def overlaps(area, rect):
    ax, ay, aw, ah = area
    rx, ry, rw, rh = rect
    return ax < rx + rw and rx < ax + aw and ay < ry + rh and ry < ay + ah


class Typist:
    """Types letters into the field at `rect` (x, y, width, height on the screen), then as many
    backspaces, and so on, each key after the previous one was answered and a pause."""

    CURSOR_WIDTH = 3  # a change this narrow is the cursor blinking, not a character

    def __init__(self, display, rect):
        self.d = display
        self.rect = rect
        self.letters = [display.keycode(c) for c in "abcdefghijklmnopqrstuvwxyz"]
        self.backspace = display.keycode("BackSpace")
        self.typed = 0
        self.deleting = False

    def focus(self):
        px, py, w, h = self.rect
        self.d.click(px + w // 2, py + h // 2)

    def next_code(self):
        if not self.deleting and self.typed >= 20:
            self.deleting = True
        elif self.deleting and self.typed == 0:
            self.deleting = False
        if self.deleting:
            self.typed -= 1
            return self.backspace
        self.typed += 1
        return self.letters[(self.typed - 1) % len(self.letters)]

    def one_key(self, timeout_ms=5000):
        """Presses and releases one key; gives (pressed at, answer in ms or None)."""
        self.d.damaged_areas(0)  # what came before is not this key's answer
        before = self.d.pixels(self.rect)
        code = self.next_code()
        pressed = now_ms()
        self.d.key(code, True)
        answer = None
        limit = pressed + timeout_ms
        while answer is None and now_ms() < limit:
            areas = self.d.damaged_areas(limit - now_ms())
            seen = now_ms()
            if any(overlaps(a, self.rect) for a in areas):
                after = self.d.pixels(self.rect)
                if after is not None and before is not None and changed_width(before, after) > self.CURSOR_WIDTH:
                    answer = seen - pressed
        self.d.key(code, False)
        return pressed, answer
