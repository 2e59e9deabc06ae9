"""Each tool opens from the menu, works under real input, and Esc closes it."""
import sys
import time

import harness as h
from test_game import START_TITLE, menu_height

RELATION = "神奇测试——你和他的关系"
AGE = "这是个神奇的测试，马上知道你的年龄，想隐瞒都不行！"
CALENDAR = "万年历"


def red(colour):
    return colour[0] > 160 and colour[1] < 90 and colour[2] < 90


def open_tool(app, main, walk, caption):
    h.choose(main, *walk)
    window = app.window_named(caption)
    sw, sh = h.screen_size()
    x, y, w, hgt = window.frame()
    h.check(abs(x - (sw - w) // 2) <= 1 and abs(y - (sh - hgt) // 2) <= 1,
            f"{caption} should be centred, frame {window.frame()}")
    a_dialog_of(main, window, caption)
    return window


def a_dialog_of(main, window, caption):
    """A dialog transient for the main window, so window managers keep it
    above the window it blocks; modal, and not to be maximised."""
    props = h.xprop(window.wid, "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR", "_NET_WM_STATE",
                    "_NET_WM_ALLOWED_ACTIONS")
    kind = props.splitlines()[0]
    h.check("= _NET_WM_WINDOW_TYPE_DIALOG" in kind, f"{caption}: {kind}")
    h.check(f"window id # {hex(int(main.wid))}" in props, f"{caption} is not transient for the main window: {props}")
    h.check("_NET_WM_STATE_MODAL" in props, f"{caption} is not modal: {props}")
    h.check("MAXIMIZE" not in props.split("_NET_WM_ALLOWED_ACTIONS", 1)[1],
            f"{caption} may be maximised: {props}")


def cannot_get_lost(main, window, caption, honours_motif=False):
    """A modal window offers closing but neither minimising nor maximising;
    a click on the main window leaves it the active one, and when the window
    manager minimises it anyway (openbox offers that whatever a window asks
    for) it comes straight back. A window manager that honours the Motif
    hints offers no minimising at all."""
    props = h.xprop(window.wid, "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS")
    actions = props.split("_NET_WM_ALLOWED_ACTIONS", 1)[1].splitlines()[0]
    h.check("_NET_WM_ACTION_CLOSE" in actions, f"{caption} cannot be closed: {actions}")
    h.check("MAXIMIZE" not in actions, f"{caption} may be maximised: {actions}")
    if honours_motif:
        h.check("MINIMIZE" not in actions, f"{caption} may be minimised: {actions}")
    motif = [int(v, 0) for v in props.split("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) =", 1)[1].split(",")]
    h.check(motif[0] & 1 and not motif[1] & (0x08 | 0x10) and motif[1] & 0x20,
            f"{caption}: Motif functions {motif[1]:#x} should close and neither minimise nor maximise")
    h.check(not motif[2] & (0x20 | 0x40), f"{caption}: Motif decorations {motif[2]:#x} show a minimise button")

    h.wait_until(lambda: h.active_window() == int(window.wid), 3, what=f"{caption} to be active")
    x, y, w, hgt = main.client()
    h.move_to(x + w - 40, y + hgt - 40)
    h.run("xdotool", "click", "1")
    # Nothing may happen meanwhile: the window manager would have activated
    # the main window by now.
    time.sleep(0.5)
    h.wait_until(lambda: h.active_window() == int(window.wid), 3,
                 what=f"{caption} to stay active after a click on the main window")

    h.run("xdotool", "windowminimize", window.wid)
    h.wait_until(lambda: window.viewable() and h.active_window() == int(window.wid), 3,
                 what=f"{caption} to come back once minimised")


def main_window_unusable(app, main, top):
    """While a tool is open, a click on the main window's start button does
    nothing: it would have opened the instructions box."""
    before = len(app.windows())
    main.click(326 + 62, top + 37 + 12)
    # Nothing may happen meanwhile: the box would have come by now.
    time.sleep(0.6)
    h.check(len(app.windows()) == before, "the main window answered a click while a tool was open")


def close_with_esc(app, window):
    window.key("Escape")
    h.wait_until(lambda: not window.viewable(), 3, what=f"Esc to close {window.name()!r}")


def tools(app):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)

    relation = open_tool(app, main, h.MENU_RELATION, RELATION)
    h.check(relation.frame()[2:] == (380, 250), f"relation frame {relation.frame()}")
    cannot_get_lost(main, relation, RELATION)
    main_window_unusable(app, main, top)
    relation.activate()
    verdict = (40, 120, 312, 40)
    h.check(h.Shot(relation).count(verdict, red) == 0, "the verdict starts empty")
    relation.click(268, 36)
    relation.type("12")
    relation.click(268, 68)
    relation.type("15")
    relation.click(188, 204)
    h.wait_until(lambda: h.Shot(relation).count(verdict, red) > 30, 3,
                 what="the verdict to show in red")
    close_with_esc(app, relation)

    age = open_tool(app, main, h.MENU_AGE, AGE)
    h.check(age.frame()[2:] == (380, 250), f"age frame {age.frame()}")
    cannot_get_lost(main, age, AGE)
    number = (258, 74, 76, 20)
    age.click(336, 36)
    age.type("3")
    age.click(192, 60)
    h.wait_until(lambda: h.Shot(age).count(number, red) > 10, 3, what="the trick number to show")
    close_with_esc(app, age)

    # The age window's own button closes it too.
    age = open_tool(app, main, h.MENU_AGE, AGE)
    age.click(180, 196)
    h.wait_until(lambda: not age.viewable(), 3, what="嗯，果然神奇耶！ to close the window")

    calendar = open_tool(app, main, h.MENU_CALENDAR, CALENDAR)
    h.check(calendar.frame()[2:] == (345, 239), f"calendar frame {calendar.frame()}")
    cannot_get_lost(main, calendar, CALENDAR)
    close_with_esc(app, calendar)

    # The Start box, a message box like every other.
    main.click(326 + 62, top + 37 + 12)
    box = app.window_named(START_TITLE)
    cannot_get_lost(main, box, START_TITLE)
    box.key("Return")
    h.wait_until(lambda: not box.viewable(), 3, what="the Start box to close")
    main.click(8 + 40, top + 8 + 12)               # 按钮2: back to the panel
    h.wait_until(lambda: not h.near(h.Shot(main).rgb(326 + 62, top + 37 + 12), h.PINK, 8), 3,
                 what="the panel to come back with 开始游戏")
    h.check(app.proc.poll() is None, "closing a tool must not end the program")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    h.main(tools)
