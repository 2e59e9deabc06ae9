"""Every window's title-bar buttons on the desktops people use: GNOME's and
KDE's compositors on Wayland and as X11 window managers, weston, openbox,
IceWM and no window manager at all (desktops.py starts each). One program
start per desktop; on it the main window and each window it opens are put
through the buttons that desktop offers (minimise, restore, maximise, close)
and Esc, and a click on the main window while another window is open. No
button may end, wedge or lose a window; the program ends with status 0 and
says nothing about the display protocol.

    test_desktops.py DESKTOP...

Prints a table of desktop, window, button and what it did. With XHD_DEBUG_LOG
set, a failing Wayland row leaves its protocol log and output there."""
import os
import sys
import time

import harness as h
import wayland_log
from desktops import DESKTOPS, OUTPUT
from test_game import START_TITLE, changed_box
from test_tools import AGE, CALENDAR, RELATION

RED = (255, 0, 0)
FILE_DIALOG = "打开"
PROTOCOL_TROUBLE = ("Protocol error", "Wayland connection", "xdg_wm_base", "does not match")


class Child:
    """A window the main window opens, and how: a menu walk or a click on the
    client area (below the menu bar)."""

    def __init__(self, name, caption=None, walk=None, click=None, fixed=True, placed=True, menu=None, owned=True):
        self.name, self.caption, self.walk, self.click = name, caption, walk, click
        self.menu = menu        # the same by pointer: menu title's x, item, submenu item
        self.fixed = fixed      # its size cannot change, so no maximise
        self.placed = placed    # centred by the program where it may place windows
        self.owned = owned      # a dialog of the main window (the about window is one of its own)


CHILDREN = [
    Child("万年历", CALENDAR, walk=h.MENU_CALENDAR, menu=(80, 0, None)),
    Child("关系测试", RELATION, walk=h.MENU_RELATION, menu=(80, 1, 0)),
    Child("年龄测试", AGE, walk=h.MENU_AGE, menu=(80, 1, 1)),
    Child("关于", None, walk=h.MENU_ABOUT, menu=(25, 0, None), owned=False),
    Child("消息框", START_TITLE, click=(326 + 62, 37 + 12), placed=False),
    Child("文件对话框", FILE_DIALOG, click=(320 + 67, 10 + 10), fixed=False, placed=False),
]


class Table:
    """What each button did, one row each, printed at the end."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.rows = []

    def add(self, window, button, outcome):
        self.rows.append((window, button, outcome))
        print(f"  {self.desktop:15} {window:10} {button:14} {outcome}", flush=True)


def still_running(app, after):
    h.check(app.proc.poll() is None, f"the program ended ({app.proc.returncode}) after {after}")


def ends_cleanly(app, how, wl=None):
    h.check(app.wait_exit() == 0, f"{how} must end the program with status 0 ({app.proc.returncode})")
    if wl:
        wl.finish()
        stderr = wl.said()
        h.check(not wl.errors, f"the compositor ended the connection: {wl.errors}")
    else:
        stderr = app.proc.stderr.read()
    trouble = [line for line in stderr.splitlines() if any(word in line for word in PROTOCOL_TROUBLE)]
    h.check(not trouble, f"the program spoke of the display protocol: {trouble}")


# X11: the window manager's own requests (EWMH and ICCCM), which its buttons send.

def allowed(window):
    out = h.xprop(window.wid, "_NET_WM_ALLOWED_ACTIONS")
    return {name: f"_NET_WM_ACTION_{name}" in out for name in ("MINIMIZE", "MAXIMIZE_HORZ", "CLOSE")}


def iconic(window):
    return "Iconic" in h.xprop(window.wid, "WM_STATE")


def transient_for(window):
    out = h.xprop(window.wid, "WM_TRANSIENT_FOR")
    return int(out.split("#", 1)[1], 16) if "#" in out else None


def active_window():
    out = h.run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
    return int(out.split("#", 1)[1].split(",")[0], 16) if "#" in out else None


def stacked_above(window, other):
    """Whether window is drawn over other: the root's stacking order, bottom first."""
    out = h.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
    order = [int(w, 16) for w in out.split("#", 1)[1].split(",")] if "#" in out else []
    if int(window.wid) in order and int(other.wid) in order:
        return order.index(int(window.wid)) > order.index(int(other.wid))
    return None


def work_area():
    """The screen less the desktop's panels, as the window manager states it."""
    out = h.run("xprop", "-root", "_NET_WORKAREA", check=False)
    return tuple(int(v) for v in out.split("=", 1)[1].split(",")[:4]) if "=" in out else (0, 0, *OUTPUT)


def centred(window):
    x, y, w, hgt = window.frame()
    ax, ay, aw, ah = work_area()
    return abs(x - ax - (aw - w) // 2) <= 1 and abs(y - ay - (ah - hgt) // 2) <= 1


def x11_open(app, main, top, child, before):
    """Opens the child from the main window; returns its window."""
    if child.walk:
        main.click(15, 10)
        h.wait_until(lambda: len(app.windows()) > len(before), 5, what="the menu to open")
        h.run("xdotool", "key", "--delay", "60", *child.walk)
    else:
        main.click(child.click[0], top + child.click[1])
    if child.caption:
        return app.window_named(child.caption)
    return app.window_sized(427, 327)


def x11_main_buttons(desktop, app, main, table):
    offered = allowed(main)
    h.check(offered["MINIMIZE"] and offered["MAXIMIZE_HORZ"] and offered["CLOSE"],
            f"the main window's buttons: {h.xprop(main.wid, '_NET_WM_ALLOWED_ACTIONS')}")
    h.run("xdotool", "windowminimize", main.wid)
    h.wait_until(lambda: iconic(main), 5, what="the main window to be minimised")
    still_running(app, "minimising the main window")
    h.run("wmctrl", "-i", "-a", main.wid)
    h.wait_until(lambda: main.viewable() and not iconic(main), 5, what="the main window to come back")
    table.add("主窗口", "最小化、还原", "最小化，还原后照旧")
    main.set_maximised(False)
    h.wait_until(lambda: main.frame() == (50, 50, 800, 600), 5,
                 what=f"the restored frame 50,50 800x600 (now {main.frame()})")
    table.add("主窗口", "还原", "800 × 600，在 50, 50")
    main.set_maximised(True)
    h.wait_until(lambda: main.maximised() and main.frame()[2] > 800, 5, what="the main window maximised again")
    table.add("主窗口", "最大化", "铺满屏幕")


def x11_child_buttons(desktop, app, main, top, child, table):
    wm = desktop.command is not None
    before = app.windows()
    window = x11_open(app, main, top, child, before)
    if child.owned:
        h.check(transient_for(window) == int(main.wid),
                f"{child.name} is transient for {transient_for(window)}, not the main window {main.wid}")
    where = "居中" if centred(window) else f"{window.frame()[:2]}"
    if child.placed:
        h.wait_until(lambda: centred(window), 5, what=f"{child.name} centred (frame {window.frame()})")
    table.add(child.name, "打开", f"在主窗口之上，{where}")
    if wm:
        offered = allowed(window)
        if child.fixed:
            h.check(not offered["MAXIMIZE_HORZ"], f"{child.name} offers maximising")
        if offered["MINIMIZE"]:
            h.run("xdotool", "windowminimize", window.wid)
            h.wait_until(lambda: window.viewable() and not iconic(window), 5,
                         what=f"{child.name} to come back once minimised")
            table.add(child.name, "最小化", "立即回来")
        if offered["MAXIMIZE_HORZ"]:
            size = window.frame()[2:]
            window.set_maximised(True)
            h.wait_until(window.maximised, 5, what=f"{child.name} maximised")
            window.set_maximised(False)
            h.wait_until(lambda: not window.maximised() and window.frame()[2:] == size, 5,
                         what=f"{child.name} back to {size}")
            table.add(child.name, "最大化、还原", "可以，还原后照旧")
    # A click on the main window: the open window stays over it.
    x, y, w, hgt = main.client()
    h.move_to(x + w - 30, y + hgt - 30)
    h.run("xdotool", "click", "1")
    focus = ""
    if wm:
        h.wait_until(lambda: stacked_above(window, main), 3, what=f"{child.name} to stay above the main window")
        # Which window a click activates is the window manager's choice (KWin
        # keeps it for the window clicked); the main window takes no input.
        if active_window() not in (int(window.wid), None):
            focus = "（窗口管理器把焦点给了主窗口）"
    h.check(window.viewable(), f"{child.name} was hidden by a click on the main window")
    still_running(app, f"a click on the main window over {child.name}")
    table.add(child.name, "点主窗口", "仍在主窗口之上" + focus)
    if wm and allowed(window)["CLOSE"]:
        window.close_box()
        button = "关闭"
    else:
        h.run("xdotool", "windowfocus", "--sync", window.wid, check=False)
        h.run("xdotool", "key", "Escape")
        button = "Esc"
    h.wait_until(lambda: not window.viewable(), 5, what=f"{button} to close {child.name}")
    still_running(app, f"closing {child.name}")
    table.add(child.name, button, "关闭，程序照常")
    if child.caption == START_TITLE:
        main.click(8 + 40, top + 8 + 12)                # 按钮2: back to the panel


def on_x11(desktop, app, table):
    wm = desktop.command is not None
    splash = app.window_sized(427, 327)
    h.wait_until(lambda: centred(splash), 5, what=f"the splash centred (at {splash.frame()}, work area {work_area()})")
    table.add("启动画面", "—", "居中")
    h.run("xdotool", "windowfocus", "--sync", splash.wid, check=False)
    h.run("xdotool", "key", "Escape")
    h.wait_until(lambda: not splash.viewable(), 5, what="Esc to close the splash")
    table.add("启动画面", "Esc", "关闭")
    main = app.window_named(h.MAIN_CAPTION)
    h.wait_until(main.maximised, 5, what="the main window to start maximised")
    from test_game import menu_height
    top = menu_height(main)
    if wm:
        x11_main_buttons(desktop, app, main, table)
    for child in CHILDREN:
        x11_child_buttons(desktop, app, main, top, child, table)
    if wm:
        main.close_box()
        ends_cleanly(app, "the main window's close box")
        table.add("主窗口", "关闭", "程序以 0 结束")
    else:
        h.run("xdotool", "windowfocus", "--sync", main.wid, check=False)
        h.run("xdotool", "key", "Escape")
        ends_cleanly(app, "Esc")
        table.add("主窗口", "Esc", "程序以 0 结束")


# Wayland: the output read from the compositor's window, the pointer and keys
# sent to it. Qt draws the title bars where the compositor draws none.

PARK = (OUTPUT[0] - 4, OUTPUT[1] - 4)


def park(desktop):
    h.move_to(*desktop.to_screen(*PARK))


def click_at(desktop, x, y):
    """Once the program has heard of the pointer's move (where it tells): a
    compositor has been seen to pass a click on before the motion, which
    then lands where the pointer was."""
    wl = getattr(desktop, "wl", None)
    mark = wl.mark() if wl else 0
    sx, sy = desktop.to_screen(x, y)
    h.move_to(sx, sy)
    for _ in range(3):
        if not wl:
            break
        try:
            wl.wait(lambda: any(n >= mark for n in wl.moves), 2, "the pointer's move to reach the program")
            break
        except AssertionError:
            h.move_to(sx + 1, sy)
            h.move_to(sx, sy)
    h.run("xdotool", "click", "1")
    park(desktop)


def keys(desktop, *names):
    desktop.focus()
    h.run("xdotool", "key", "--clearmodifiers", *names)


def keyboard_to(desktop, wl, window):
    """Once the window has the keyboard, the compositor's X window given the X focus again until then."""
    if wl.keyboard and wl.keyboard[1] == window.surface:
        return
    for _ in range(3):
        desktop.focus()
        try:
            wl.has_keyboard(window, 2)
            return
        except AssertionError:
            pass
    h.fail(f"{window} never had the keyboard (last on surface {wl.keyboard})")


def key_to_program(desktop, wl, name, window):
    """A key for the window (not a compositor's shortcut), sent once the
    window has the keyboard: a nested compositor drops its seat's keyboard
    when its X window loses the X focus, and a key sent then is lost."""
    keyboard_to(desktop, wl, window)
    mark = wl.mark()
    h.run("xdotool", "key", "--clearmodifiers", name)
    wl.wait(lambda: any(n >= mark for n in wl.keys), 5, f"{name} to reach the program")


def red_box(shot):
    """Bounds of the rows and columns with long runs of red: the splash."""
    rows = [y for y in range(0, shot.height, 2) if sum(h.near(shot.rgb(x, y), RED, 8)
                                                       for x in range(0, shot.width, 4)) >= 25]
    if not rows:
        return None
    columns = [x for x in range(0, shot.width, 2) if sum(h.near(shot.rgb(x, y), RED, 8) for y in rows) >= 25]
    return (columns[0], rows[0], columns[-1] - columns[0] + 2, rows[-1] - rows[0] + 2) if columns else None


def pink_share(shot):
    samples = [(x, y) for y in range(40, shot.height, 16) for x in range(0, shot.width, 16)]
    return sum(h.near(shot.rgb(x, y), h.PINK, 8) for x, y in samples) / len(samples)


def pink_bounds(shot):
    """The main window's client area: the box of its pink."""
    return shot.bounds((0, 0, shot.width, shot.height), lambda c: h.near(c, h.PINK, 8))


def icon_corner(shot, box):
    """The top left corner of a window whose title bar Qt draws, found in box
    by the window's icon in it (the main window's, red; the main window's own
    icon left out): the main window may change beside it, and its title bar
    may lie over the main window's."""
    x0, y0, w, hgt = box
    top = max(0, y0 - 40)
    for y in range(top, min(shot.height, y0 + hgt), 2):
        for x in range(max(0, x0 - 4), min(shot.width, x0 + w + 4), 2):
            if (x >= 40 or y >= 34) and h.near(shot.rgb(x, y), RED, 8):
                icon = shot.bounds((x - 24, y - 2, 48, 30), lambda c: h.near(c, RED, 8))
                if icon and 16 <= icon[2] <= 26 and 16 <= icon[3] <= 26:
                    return (icon[0] - ICON_AT[0], icon[1] - ICON_AT[1])
    return None


# Where Qt's title bar puts the window's icon, from the window's top left.
ICON_AT = (8, 4)


def shown(desktop, before, top):
    """Where the window (a Toplevel of the protocol log) shows on the output,
    (x, y, w, h), or None: found in what changed since the `before` shot, by
    the icon in its title bar where Qt draws it, else as the box of the
    change (the main window's title bar left out)."""
    shot = desktop.shot()
    box = changed_box(before, shot, ignore=(0, 0, OUTPUT[0], desktop.title_height))
    if not box:
        return None
    if TitleBar(desktop).qt:
        corner = icon_corner(shot, box)
        return (*corner, *top.size) if corner else None
    return dense_box(before, shot, box, top.size)


def dense_box(before, shot, box, size):
    """The changed block of a window of that size: the longest run of columns
    that changed over most of its height, then of rows that changed over most
    of those columns, so that a change in the main window beside it (its
    panel giving way to the game, a hover mark going) is left out."""
    x0, y0, w, hgt = box
    changed = [(x, y) for y in range(y0, y0 + hgt, 2) for x in range(x0, x0 + w, 2)
               if before.rgb(x, y) != shot.rgb(x, y)]
    columns = {}
    for x, _ in changed:
        columns[x] = columns.get(x, 0) + 1
    xs = {x for x, n in columns.items() if n >= 0.6 * size[1] / 2}
    rows = {}
    for x, y in changed:
        if x in xs:
            rows[y] = rows.get(y, 0) + 1
    ys = {y for y, n in rows.items() if n >= 0.6 * len(xs)}
    if not xs or not ys:
        return None
    (left, right), (top, bottom) = longest_run(xs), longest_run(ys)
    return (left, top, right - left + 2, bottom - top + 2)


def longest_run(values, step=2):
    """(first, last) of the longest run of values step apart."""
    best, start = None, None
    for v in sorted(values):
        if start is None or v - last > step:
            start = v
        last = v
        if best is None or last - start > best[1] - best[0]:
            best = (start, last)
    return best


def settled(look, what, timeout=20):
    """What look() finds once it is there and the same twice running: drawn in full."""
    box = h.wait_until(look, timeout, what=what)
    previous = None
    while box != previous:
        previous = box
        box = h.wait_until(look, 5, what=f"{what}, drawn in full")
    return box


def same_place(a, b):
    return a is not None and b is not None and all(abs(p - q) <= 3 for p, q in zip(a, b))


class TitleBar:
    """The buttons of a title bar: Qt's own where it draws it (its buttons sit
    at fixed places from the window's top right), else the compositor's
    keyboard shortcuts for the same actions."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.qt = desktop.name in ("weston", "mutter-wayland")

    SHORTCUTS = {"kwin-wayland": {"minimise": "super+Next", "maximise": "super+Prior", "close": "alt+F4",
                                  "switch": "alt+Tab"},
                 "mutter-wayland": {"switch": "alt+Tab"},
                 "weston": {"switch": "super+Tab"}}
    # Centres from the window's right edge, and from its top.
    QT_BUTTONS = {"close": 17, "maximise": 40, "minimise": 63}

    def press(self, box, button):
        if self.qt:
            x, y, w, _ = box
            click_at(self.desktop, x + w - self.QT_BUTTONS[button], y + 15)
        else:
            keys(self.desktop, self.SHORTCUTS[self.desktop.name][button])

    def switch(self):
        keys(self.desktop, self.SHORTCUTS[self.desktop.name]["switch"])


MENU_ITEM = 22      # height of a menu's item


def wl_open(desktop, wl, child, before):
    """Through the menu by pointer (a keyboard walk into the submenu trips
    Qt 6.4's Wayland popups), its place read from the protocol; or a click
    on the client area."""
    if child.menu:
        title_x, item, sub = child.menu
        # The main window is maximised: its surface spans the output's width,
        # below the title bar where the compositor draws one.
        main = wl.window(h.MAIN_CAPTION)
        origin = (0, OUTPUT[1] - main.size[1])
        mark = wl.mark()
        click_at(desktop, title_x, origin[1] + (38 if TitleBar(desktop).qt else 8))
        menu = wl.menu(mark, origin=origin)
        x, y, w, _ = menu.output
        click_at(desktop, x + w // 2, y + MENU_ITEM // 2 + item * MENU_ITEM)
        if sub is not None:
            sx, sy, sw, _ = wl.menu(mark, parent=menu).output
            click_at(desktop, sx + sw // 2, sy + MENU_ITEM // 2 + sub * MENU_ITEM)
    else:
        left, top, _, _ = pink_bounds(before)
        click_at(desktop, left + child.click[0], top + child.click[1])


def on_wayland(desktop, app, table, wl):
    bar = TitleBar(desktop)
    desktop.wl = wl
    park(desktop)
    main = wl.window(h.MAIN_CAPTION)
    splash = wl.window(exclude=(h.MAIN_CAPTION,))
    box = h.wait_until(lambda: red_box(desktop.shot()), 20, what="the splash")
    table.add("启动画面", "—", f"由合成器放在 {box[0]}, {box[1]}")
    # A click on it first: the compositor gives it the keyboard then, if not
    # before, and a nested mutter takes the pointer's moves from then on.
    click_at(desktop, box[0] + 60, box[1] + 60)
    key_to_program(desktop, wl, "Escape", splash)
    wl.wait(lambda: splash.destroyed, 5, "Esc to close the splash")
    h.wait_until(lambda: red_box(desktop.shot()) is None, 5, what="the splash gone from the output")
    table.add("启动画面", "Esc", "关闭")
    h.wait_until(lambda: pink_share(desktop.shot()) > 0.9, 10, what="the main window to cover the output")
    full = (0, 0, *OUTPUT)

    # Minimised, the main window leaves the output; the compositor's window
    # switcher brings it back.
    mark = wl.mark()
    bar.press(full, "minimise")
    if bar.qt:
        wl.wait(lambda: main.asked("set_minimized", mark), 5, "the main window's minimise request")
    h.wait_until(lambda: pink_share(desktop.shot()) < 0.1, 5, what="the main window to be minimised")
    still_running(app, "minimising the main window")
    bar.switch()
    h.wait_until(lambda: pink_share(desktop.shot()) > 0.3, 5, what="the switcher to bring the main window back")
    still_running(app, "bringing the main window back")
    table.add("主窗口", "最小化、还原", "最小化，切换回来照旧")
    h.wait_until(lambda: pink_share(desktop.shot()) > 0.9 or pink_bounds(desktop.shot())[2] < 820, 5,
                 what="the main window maximised or at its own size")
    if pink_share(desktop.shot()) > 0.9:
        bar.press(full, "maximise")                    # restore
    restored = h.wait_until(lambda: (lambda b: b if b[2] < 820 else None)(pink_bounds(desktop.shot())), 5,
                            what="the restored main window")
    wl.wait(lambda: main.size == (800, 600), 5, f"the main window's surface at 800 x 600 (now {main.size})")
    # The client area of an 800 x 600 frame: less the title bar Qt draws and the menu bar.
    h.check(790 <= restored[2] <= 800 and 500 <= restored[3] <= 580, f"the restored client area {restored}")
    table.add("主窗口", "还原", f"800 × 600 的框（粉色区 {restored[2]} × {restored[3]}）")
    x, y, w, _ = restored
    bar.press((x - 3, y - 50 if bar.qt else y - 20, w + 6, 0), "maximise")
    h.wait_until(lambda: pink_share(desktop.shot()) > 0.9, 5, what="the main window maximised again")
    # The surface takes the size configured (less the title bar where the
    # compositor draws it), as a compositor ends a client whose surface does not.
    wl.wait(lambda: main.size == main.configured_size() and main.size[0] == OUTPUT[0], 5,
            f"the main window's surface at the configured size {main.configured_size()} (now {main.size})")
    still_running(app, "maximising the main window again")
    table.add("主窗口", "最大化", "铺满输出")

    # The main window's title bar, which turns inactive as another window opens.
    desktop.title_height = 34 if bar.qt else OUTPUT[1] - main.size[1]
    for child in CHILDREN:
        wl_child_buttons(desktop, app, wl, child, table)
    if bar.qt:
        wl_menu_walk(desktop, app, wl, main, table)
    else:
        # Left out: nested KWin 5.27 moves the keyboard to a menu only as a
        # key comes while it is open, and once that menu is gone gives it to
        # no surface, the main window still its active window: the activation
        # Qt then asks for the main window changes nothing, and only the next
        # key that reaches KWin gives the keyboard back. A key that comes as
        # the program closes a menu (in the walk, or its last Esc) leaves it
        # so, and keyboard_to waits for an enter that never comes.
        table.add("主窗口", "键盘走菜单", "未试（嵌套的 KWin 关掉拿着键盘的菜单后不把键盘给任何窗口，直到下一个键，见说明）")
    click_at(desktop, *BESIDE_MENUS)
    key_to_program(desktop, wl, "Escape", main)
    ends_cleanly(app, "Esc", wl)
    table.add("主窗口", "Esc", "程序以 0 结束")


# A point of the main window far from its menus: a click there closes them.
BESIDE_MENUS = (OUTPUT[0] - 40, OUTPUT[1] - 40)

# Into the submenu and back, both ways along the menu bar.
MENU_WALK = ("F10", "Right", "Down", "Right", "Left", "Left", "Right", "Down", "Right", "Right")


def wl_menu_walk(desktop, app, wl, main, table, rounds=4):
    """The menu bar walked by keyboard into the submenu and back, the keys
    sent at once, as a fast typist's come or as a busy program reads them:
    a compositor may then refuse a menu its grab (weston does on any but the
    latest key's serial) and close it, and a submenu opened on it before the
    program has heard so is a protocol error that ends the program."""
    refused = 0
    for _ in range(rounds):
        click_at(desktop, *BESIDE_MENUS)
        keyboard_to(desktop, wl, main)
        mark = wl.mark()
        h.run("xdotool", "key", "--clearmodifiers", "--delay", "0", *MENU_WALK)
        wl.wait(lambda: sum(n >= mark for n in wl.keys) >= 2 * len(MENU_WALK) or wl.errors
                or app.proc.poll() is not None, 5, "the walk's keys to reach the program")
        # A menu made, and each made since answered: placed by the compositor
        # or gone. The keys may all come in one read, before the program has
        # acted on the first.
        def answered():
            menus = [p for p in wl.popups if p.at >= mark]
            return menus and all(p.place or p.destroyed is not None for p in menus)
        wl.wait(lambda: answered() or wl.errors or app.proc.poll() is not None, 5,
                "a menu opened on the walk, and the compositor to answer each")
        h.check(not wl.errors, f"the compositor ended the connection: {wl.errors}")
        still_running(app, f"the keyboard walk {' '.join(MENU_WALK)}")
        menus = [p for p in wl.popups if p.at >= mark]
        refused += sum(p.done is not None for p in menus)
        # Closed by a click on the main window beside them, not by Esc: the
        # program may still be acting on the walk's last keys and close a
        # menu itself, and an Esc that then reaches the main window ends it.
        while (shown := open_menus(wl)):
            click_at(desktop, *BESIDE_MENUS)
            wl.wait(lambda: all(p.destroyed is not None for p in shown), 5, "a click beside the menus to close them")
        still_running(app, "a click beside the open menus")
    table.add("主窗口", "键盘走菜单", f"进出子菜单 {rounds} 次，程序照常"
              + (f"（合成器拒绝并关掉 {refused} 个菜单）" if refused else ""))


def open_menus(wl):
    return [p for p in wl.popups if p.destroyed is None]


def wl_maximise(desktop, app, wl, child, window, box, before, table):
    """The maximise button (and the restore where granted); returns where the
    window shows after."""
    bar = TitleBar(desktop)
    size = window.size
    mark = wl.mark()
    bar.press(box, "maximise")
    if bar.qt or not child.fixed:
        # The compositor answers a maximise asked by the program with a
        # configure; one that grants it to a window of fixed size sees it asked back.
        wl.wait(lambda: window.configured_since(mark), 5, f"the compositor to answer the maximise of {child.name}")
    else:
        # The compositor's own shortcut, which the program does not hear of:
        # asserts that no larger size comes within the second.
        deadline = time.monotonic() + 1
        while time.monotonic() < deadline:
            wl.update()
            h.check(not any(w > size[0] for w, _ in window.configured_since(mark)),
                    f"{child.name}, of fixed size, maximised by the compositor")
            time.sleep(0.05)
    grown = any(w > size[0] for w, _ in window.configured_since(mark))
    if child.fixed and grown:
        wl.wait(lambda: window.asked("unset_maximized", mark), 5, f"{child.name} to ask back to its size")
    if not child.fixed and grown:
        wl.wait(lambda: window.size[0] > size[0], 5, f"{child.name} maximised")
        # Drawn so on the output (mutter animates it) before its button is
        # pressed: what changed spans the output.
        def spans():
            box = changed_box(before, desktop.shot())
            return box if box and box[2] >= OUTPUT[0] - 8 and box[3] >= window.size[1] - 60 else None
        settled(spans, f"{child.name} maximised on the output")
        full = (0, OUTPUT[1] - window.size[1], *window.size)
        table.add(child.name, "最大化", "铺满")
        mark = wl.mark()
        bar.press(full, "maximise")
        wl.wait(lambda: window.configured_since(mark), 5, f"the compositor to answer the restore of {child.name}")
    wl.wait(lambda: window.size == size, 5, f"{child.name} back to {size} (now {window.size})")
    box = settled(lambda: shown(desktop, before, window), f"{child.name} on the output")
    still_running(app, f"the maximise button of {child.name}")
    table.add(child.name, "最大化、还原" if not child.fixed else "最大化",
              "还原后照旧" if not child.fixed else ("合成器放大后立即回到原样" if grown else "合成器不放大"))
    return box


def wl_child_buttons(desktop, app, wl, child, table):
    """Each window found on the output by what changed, and its steps known
    done from the protocol log."""
    bar = TitleBar(desktop)
    park(desktop)
    before = desktop.shot()
    mark = wl.mark()
    wl_open(desktop, wl, child, before)
    if child.caption is None:                          # the about window: no title bar, red all over
        window = wl.window(since=mark, exclude=(h.MAIN_CAPTION,))
        box = settled(lambda: red_box(desktop.shot()), f"{child.name} on the output")
    else:
        window = wl.window(child.caption, since=mark)
        box = settled(lambda: shown(desktop, before, window), f"{child.name} on the output")
    table.add(child.name, "打开", f"由合成器放在 {box[0]}, {box[1]}")
    if child.caption is None:
        click_at(desktop, box[0] + 60, box[1] + 60)
        key_to_program(desktop, wl, "Escape", window)
        wl.wait(lambda: window.destroyed, 5, "Esc to close the about window")
        table.add(child.name, "Esc", "关闭")
        return
    box = wl_maximise(desktop, app, wl, child, window, box, before, table)
    mark = wl.mark()
    bar.press(box, "minimise")
    if bar.qt:
        wl.wait(lambda: window.asked("set_minimized", mark), 5, f"the minimise request of {child.name}")
        # Mapped anew: a window of its own in the protocol.
        window = wl.window(child.caption, since=mark)
    else:
        wl.wait(lambda: wl.keyboard[0] >= mark, 5, f"the compositor to act on the minimise of {child.name}")
    still_running(app, f"the minimise button of {child.name}")
    box = settled(lambda: shown(desktop, before, window), f"{child.name} back on the output")
    table.add(child.name, "最小化", f"立即回来，在 {box[0]}, {box[1]}")

    # A click on the main window beside it; still in sight once the click
    # has reached the program.
    spot = (20, OUTPUT[1] - 20) if box[0] > 100 or box[1] + box[3] < OUTPUT[1] - 40 else (OUTPUT[0] - 20, 60)
    mark = wl.mark()
    click_at(desktop, *spot)
    wl.released(mark)
    seen = settled(lambda: shown(desktop, before, window), f"{child.name} after a click on the main window", 5)
    h.check(same_place(seen, box), f"{child.name} out of sight after a click on the main window ({seen}, was {box})")
    still_running(app, f"a click on the main window over {child.name}")
    table.add(child.name, "点主窗口", "仍在主窗口之上")

    bar.press(box, "close")
    wl.wait(lambda: window.destroyed, 5, f"the close button to close {child.name}")
    still_running(app, f"closing {child.name}")
    table.add(child.name, "关闭", "关闭，程序照常")
    if child.caption == START_TITLE:
        left, top, _, _ = h.wait_until(lambda: pink_bounds(desktop.shot()), 5, what="the main window")
        click_at(desktop, left + 8 + 40, top + 8 + 12)   # 按钮2: back to the panel


def keep_for_diagnosis(path, desktop, wl):
    """The whole protocol log, and the output as a PPM picture beside it."""
    with open(path, "w") as f:
        f.write("\n".join(wl.lines))
    shot = desktop.shot()
    with open(path + ".ppm", "wb") as f:
        f.write(b"P6 %d %d 255\n" % (shot.width, shot.height))
        f.write(bytes(c for y in range(shot.height) for x in range(shot.width) for c in shot.rgb(x, y)))


def run(name):
    print(name, flush=True)
    desktop = DESKTOPS[name]()
    table = Table(name)
    app = wl = None
    try:
        desktop.start()
        if not desktop.wayland:
            app = h.App(desktop.app_env())
            h.drive(app, lambda: on_x11(desktop, app, table))
            return
        # The program's standard error is its protocol log here, read as it comes.
        app = h.App(dict(desktop.app_env(), **wayland_log.ENV))
        wl = wayland_log.Protocol(app)
        try:
            on_wayland(desktop, app, table, wl)
        except AssertionError as e:
            h.fail(str(e))
        print("PASS")
    except SystemExit as end:
        if end.code:
            if wl and os.environ.get("XHD_DEBUG_LOG"):
                keep_for_diagnosis(os.environ["XHD_DEBUG_LOG"], desktop, wl)
            if wl:
                print(f"the program said:\n{wl.said()[-3000:]}", file=sys.stderr)
            elif app and not app.proc.stderr.closed:
                print(f"the program said:\n{app.proc.stderr.read()[-3000:]}", file=sys.stderr)
            print(f"{name} said:\n{desktop.said()}", file=sys.stderr)
        raise
    finally:
        if app:
            app.kill()
        desktop.stop()


if __name__ == "__main__":
    for name in sys.argv[1:] or DESKTOPS:
        run(name)
