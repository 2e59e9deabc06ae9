"""The keyboard alone, as a person without a mouse uses the program: no
pointer moves and no click. Each tool opens from the menu (Alt, then the
arrows), its boxes are typed into, its buttons pressed with Enter, the
colour picker's palette walked with the arrows, and Esc closes each window.
What the program shows is read through the accessibility bus and from
screenshots."""
import harness as h
from a11y import STATE_FOCUSED
from a11y import main as a11y_main
from test_tools import AGE, CALENDAR, RELATION


def keys(*names):
    # The program reads keys in the order they come; what a key opens or
    # moves is waited for where the test reads it.
    h.run("xdotool", "key", "--clearmodifiers", *names)


def type_text(text):
    h.run("xdotool", "type", "--delay", "30", text)


def from_menu(app, main, walk, caption):
    """Alt alone puts the menu bar under the keyboard; Down opens its first menu."""
    main.activate()
    keys("alt")
    keys("Down", *walk)
    return app.window_named(caption)


def focused(a11y, caption):
    """(role, name) of the control with the focus."""
    for role, name, ref in a11y.walk(a11y.window(caption)):
        try:
            if a11y.has_state(ref, STATE_FOCUSED):
                return role, name
        except Exception:
            pass
    return None


def close_with_esc(window):
    keys("Escape")
    h.wait_until(lambda: not window.viewable(), 3, what=f"Esc to close {window.name()!r}")


def relation_by_keyboard(app, a11y, main):
    window = from_menu(app, main, ("Right", "Down", "Right", "Return"), RELATION)
    h.wait_until(lambda: focused(a11y, RELATION) == ("text", "请输入您的名字的总笔画数："), 3,
                 what="the first box to have the focus")
    type_text("12")
    keys("Tab")
    type_text("15")
    keys("Tab")
    h.wait_until(lambda: (focused(a11y, RELATION) or ("",))[0] == "push button", 3,
                 what=f"the button to have the focus (now {focused(a11y, RELATION)})")
    keys("Return")
    # The same verdict a click gives for 12 and 15.
    verdict = a11y.find(a11y.window(RELATION), "label", "知心朋友！")
    h.check(verdict is not None, "the verdict")
    h.check(focused(a11y, RELATION)[0] == "push button", "Enter moved the focus")
    close_with_esc(window)


def edit_box_image(window):
    """The result box's pixels (编辑框2 at 256, 72, 80 x 24)."""
    shot = h.Shot(window)
    return [shot.rgb(x, y) for y in range(74, 94) for x in range(258, 334)]


def inked_columns(image):
    """How many of the box's columns its digits reach (their smoothed edges included)."""
    return sum(1 for x in range(76) if any(image[y * 76 + x][1] < 200 for y in range(20)))


def drawn(window, predicate, what):
    """The box's pixels once they meet predicate and hold still between two reads."""
    last = [None]

    def settled():
        image = edit_box_image(window)
        held = image == last[0]
        last[0] = image
        return image if held and predicate(image) else None
    return h.wait_until(settled, 3, what=what)


def age_by_keyboard(app, a11y, main):
    window = from_menu(app, main, ("Right", "Down", "Right", "Down", "Return"), AGE)
    number = a11y.find(a11y.window(AGE), "text", "1.挑一个数字（0—7）表示每个星期想出去走走的次数：")
    result = a11y.find(a11y.window(AGE), "text", "3.最后，用后面这个数字减去你的出生年份：")
    # The window opens with the focus in the number box: typing works at once.
    h.wait_until(lambda: focused(a11y, AGE) == ("text", "1.挑一个数字（0—7）表示每个星期想出去走走的次数："), 3,
                 what="编辑框1 to have the focus")
    type_text("3")
    keys("Tab", "space")                               # 是: the birthday has passed
    h.wait_until(lambda: a11y.text(result) == "2304", 3, what="the trick number 2304")

    # A number of ten digits shows from its first digit. Leaving the box by
    # Tab keeps what it shows, so its pixels are compared with the box
    # walked to its end (End, which shows the tail) and to its start (Home).
    keys("shift+Tab")
    keys("ctrl+a")
    type_text("14100650")
    keys("Tab", "space")
    h.wait_until(lambda: a11y.text(result) == "1410067004", 3, what="the ten-digit number")
    h.check(a11y.text(number) == "14100650", "the number box")
    # Four digits reach 33 of the box's 76 columns; ten overflow it (59: the
    # text has margins).
    shown = drawn(window, lambda image: inked_columns(image) > 45, "the ten-digit number to be drawn")
    keys("Tab")                                        # 是 → 编辑框2 (Tab skips 否)
    h.wait_until(lambda: focused(a11y, AGE) == ("text", "3.最后，用后面这个数字减去你的出生年份："), 3,
                 what=f"编辑框2 to have the focus (now {focused(a11y, AGE)})")
    keys("End", "Tab")
    h.wait_until(lambda: focused(a11y, AGE) == ("push button", "嗯，果然神奇耶！"), 3,
                 what=f"Tab to leave the box (now {focused(a11y, AGE)})")
    drawn(window, lambda image: image != shown,
          "End to show another part of the number: the box holds all of it (so this test shows nothing), "
          "or it showed the tail from the start")
    keys("shift+Tab", "Home", "Tab")
    drawn(window, lambda image: image == shown, "the number to show from its first digit, as after Home")

    # The focus is on 按钮1 now: Enter presses it, and it closes the window.
    h.wait_until(lambda: focused(a11y, AGE) == ("push button", "嗯，果然神奇耶！"), 3,
                 what=f"the focus back on 嗯，果然神奇耶！ (now {focused(a11y, AGE)})")
    keys("Return")
    h.wait_until(lambda: not window.viewable(), 3, what="Enter on 嗯，果然神奇耶！ to close the window")


def calendar_by_keyboard(app, a11y, main):
    window = from_menu(app, main, ("Right", "Return"), CALENDAR)
    # Where the focus starts is the calendar's own business; Esc closes it.
    close_with_esc(window)


def palette_by_keyboard(app, a11y, main):
    """Tab to the colour picker, Enter opens its palette, the arrows walk it,
    Enter chooses: the window takes the colour a click on that swatch gives.
    (The palette's swatches take the focus inside the menu, which Qt's
    accessibility tree does not list, so the colour is checked on screen.)"""
    main.activate()
    for _ in range(8):
        now = focused(a11y, h.MAIN_CAPTION)
        if picker_focused(now):
            break
        keys("Tab")
        h.wait_until(lambda: focused(a11y, h.MAIN_CAPTION) != now, 3, what=f"Tab to move the focus from {now}")
    h.check(picker_focused(focused(a11y, h.MAIN_CAPTION)), "Tab never reached the picker")
    before = {w.wid for w in app.windows()}
    keys("Return")
    h.wait_until(lambda: {w.wid for w in app.windows()} - before, 3, what="the palette to open")
    # The palette opens on its first swatch; one right and one down.
    keys("Right", "Down")
    colour = standard_colour(swatch_index(row=1, column=1))
    keys("Return")
    h.wait_until(lambda: h.near(h.Shot(main).rgb(600, 400), colour, 4), 3,
                 what=f"the window to take the colour {colour}")


def picker_focused(control):
    role, name = control or (None, "")
    return role == "button menu" and name.startswith("界面颜色：")


def swatch_index(row, column):
    """The palette lists Qt's standard colours down its six rows, column by column."""
    return column * 6 + row


def standard_colour(index):
    """Qt's standard colours (QColorDialog::standardColor): four greens, four
    reds and three blues, the blues counting fastest."""
    green, rest = divmod(index, 12)
    red, blue = divmod(rest, 3)
    return (red * 255 // 3, green * 255 // 3, blue * 255 // 2)


def keyboard_only(app, a11y):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    relation_by_keyboard(app, a11y, main)
    age_by_keyboard(app, a11y, main)
    calendar_by_keyboard(app, a11y, main)
    palette_by_keyboard(app, a11y, main)
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    a11y_main(keyboard_only)
