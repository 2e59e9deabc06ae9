"""The splash at start-up, its own timeout, Esc, and the about item."""
import re
import sys
import tempfile
import time

import harness as h


def centred(window):
    sw, sh = h.screen_size()
    x, y, w, hgt = window.frame()
    return abs(x - (sw - w) // 2) <= 1 and abs(y - (sh - hgt) // 2) <= 1


def no_caption_but_the_icon(window):
    """Task bars and switchers read the title from WM_NAME or _NET_WM_NAME: both
    empty, not the program's name; the icon is AppIcon's 16 x 16."""
    props = h.xprop(window.wid, "WM_NAME", "_NET_WM_NAME", "_NET_WM_ICON")
    lines = props.splitlines()
    h.check(lines[0] in ("WM_NAME(STRING) = ", "WM_NAME(UTF8_STRING) = ", "WM_NAME(COMPOUND_TEXT) = "),
            f"WM_NAME: {lines[0]!r}")
    h.check(lines[1] == "_NET_WM_NAME(UTF8_STRING) = ", f"_NET_WM_NAME: {lines[1]!r}")
    h.check("Icon (16 x 16)" in props, f"no 16 x 16 icon: {props[:200]}")


def every_icon_size(window):
    """The window's icon holds each size the package installs; read whole, as
    xprop's default length stops short of the larger ones. The larger ones
    follow the window's first frame."""
    every = ["16", "32", "48", "64", "128", "256"]
    deadline = time.monotonic() + 5
    while True:
        props = h.run("xprop", "-len", "4000000", "-id", window.wid, "_NET_WM_ICON")
        sizes = re.findall(r"Icon \((\d+) x \1\)", props)
        if sizes == every or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    print(f"icon sizes of {window.wid}: {sizes}")
    h.check(sizes == every, f"the window icon's sizes: {sizes}")


def bounding_shape(wid):
    """The rectangles of the window's bounding shape as the X server keeps
    it (SHAPE extension), [(x, y, w, h)] relative to the window."""
    import ctypes
    import ctypes.util

    class Cookie(ctypes.Structure):
        _fields_ = [("sequence", ctypes.c_uint)]

    class Rectangle(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int16), ("y", ctypes.c_int16),
                    ("width", ctypes.c_uint16), ("height", ctypes.c_uint16)]

    xcb = ctypes.CDLL(ctypes.util.find_library("xcb"))
    shape = ctypes.CDLL(ctypes.util.find_library("xcb-shape"))
    libc = ctypes.CDLL(None)
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    shape.xcb_shape_get_rectangles.restype = Cookie
    shape.xcb_shape_get_rectangles.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint8]
    shape.xcb_shape_get_rectangles_reply.restype = ctypes.c_void_p
    shape.xcb_shape_get_rectangles_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
    shape.xcb_shape_get_rectangles_rectangles.restype = ctypes.POINTER(Rectangle)
    shape.xcb_shape_get_rectangles_rectangles.argtypes = [ctypes.c_void_p]
    shape.xcb_shape_get_rectangles_rectangles_length.argtypes = [ctypes.c_void_p]
    libc.free.argtypes = [ctypes.c_void_p]
    connection = xcb.xcb_connect(None, None)
    try:
        reply = shape.xcb_shape_get_rectangles_reply(
            connection, shape.xcb_shape_get_rectangles(connection, int(wid, 0), 0), None)  # 0: bounding
        h.check(reply, "the X server has no SHAPE extension")
        rects = shape.xcb_shape_get_rectangles_rectangles(reply)
        found = [(r.x, r.y, r.width, r.height)
                 for r in rects[:shape.xcb_shape_get_rectangles_rectangles_length(reply)]]
        libc.free(reply)
        return found
    finally:
        xcb.xcb_disconnect(connection)


def outline_kept(splash):
    """The X server clips the splash to its scalloped outline (a compositor
    or none): its corners lie outside the window's shape, its middle inside."""
    rects = bounding_shape(splash.wid)

    def inside(x, y):
        return any(rx <= x < rx + rw and ry <= y < ry + rh for rx, ry, rw, rh in rects)
    corners = [(0, 0), (426, 0), (0, 326), (426, 326)]
    h.check(not any(inside(x, y) for x, y in corners), f"the splash's shape is a rectangle: {rects[:4]}")
    h.check(inside(213, 163) and inside(213, 1) and inside(1, 163), "the splash's shape leaves out its middle")


def splash_closes_itself_after_six_seconds(app):
    splash = app.window_sized(427, 327)
    shown = time.monotonic()
    no_caption_but_the_icon(splash)
    every_icon_size(splash)
    outline_kept(splash)
    h.check(centred(splash), f"the splash should be centred, frame {splash.frame()}")
    h.wait_until(lambda: not splash.viewable(), 10, what="the splash to close itself")
    elapsed = time.monotonic() - shown
    h.check(4.5 <= elapsed <= 7.5, f"the splash closed after {elapsed:.1f}s, not about 6s")
    main = app.main_window()
    every_icon_size(main)
    h.check(app.proc.poll() is None, "closing the splash must not end the program")
    # The about item brings the same window back, counting its seconds afresh.
    h.choose(main, *h.MENU_ABOUT)
    again = app.window_sized(427, 327)
    reopened = time.monotonic()
    no_caption_but_the_icon(again)
    h.check(centred(again), "the reopened about window should be centred")
    h.wait_until(lambda: not again.viewable(), 10, what="the about window to close itself")
    elapsed = time.monotonic() - reopened
    h.check(4.5 <= elapsed <= 7.5, f"the about window closed after {elapsed:.1f}s")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


def esc_ends_the_splash_at_once(app):
    splash = app.window_sized(427, 327)
    splash.key("Escape")
    h.wait_until(lambda: not splash.viewable(), 1.5, what="Esc to close the splash at once")
    main = app.main_window()
    # Nothing may happen meanwhile: a program that ended with its splash would have by now.
    time.sleep(0.5)
    h.check(app.proc.poll() is None, "the program keeps running after the splash")
    h.choose(main, *h.MENU_ABOUT)
    again = app.window_sized(427, 327)
    again.key("Escape")
    h.wait_until(lambda: not again.viewable(), 1.5, what="Esc to close the about window")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


def mail_link_without_a_mail_program(app):
    """With no program to take the address (nothing on PATH), the link's click
    brings a box that says so with the address; the splash still closes after
    its six seconds, and the box stays until it is read."""
    splash = app.window_sized(427, 327)
    opened = time.monotonic()
    splash.click(176 + 56, 208 + 8)
    box = app.window_named("与我联系", timeout=5)
    h.wait_until(lambda: not splash.viewable(), 10, what="the splash to close itself")
    elapsed = time.monotonic() - opened
    h.check(4.5 <= elapsed <= 7.5, f"the splash closed after {elapsed:.1f}s, not about 6s")
    h.check(box.viewable(), "the box went with the splash")
    box.key("Return")
    h.wait_until(lambda: not box.viewable(), 3, what="the box to close")
    main = app.main_window()
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    for scenario in (esc_ends_the_splash_at_once, splash_closes_itself_after_six_seconds):
        print(scenario.__name__)
        h.main(scenario)
    print(mail_link_without_a_mail_program.__name__)
    with tempfile.TemporaryDirectory() as nothing:
        h.main(mail_link_without_a_mail_program, {"PATH": nothing, "BROWSER": "", "DEFAULT_BROWSER": ""})
