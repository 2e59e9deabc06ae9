"""Every control that can take the focus has a Chinese name a screen reader
reads out, in the main window, the three tool windows and the about window:
read through the accessibility bus of the real program."""
import datetime

import harness as h
from a11y import STATE_FOCUSABLE, STATE_SHOWING, chinese
from a11y import main as a11y_main
from test_tools import AGE, CALENDAR, RELATION

MAIN = h.MAIN_CAPTION
LUNAR = "农历日期："

MONTHS = ["一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"]


def expected_names():
    """The focusable controls of each window as (role, name), by window."""
    today = datetime.date.today()
    return {
        MAIN: {
            ("check box", "一个精灵"), ("check box", "二个精灵"), ("check box", "三个精灵"),
            ("check box", "用自己的图片做精灵"),
            ("button menu", "界面颜色"),
            ("push button", "开始游戏"),
        },
        RELATION: {
            ("text", "请输入您的名字的总笔画数："),
            ("text", "请输入他（她）名字的总笔画数："),
            ("push button", "点击本按钮显示您和他（她）的关系……"),
        },
        AGE: {
            ("text", "1.挑一个数字（0—7）表示每个星期想出去走走的次数："),
            ("radio button", "是"), ("radio button", "否"),
            ("text", "3.最后，用后面这个数字减去你的出生年份："),
            ("push button", "嗯，果然神奇耶！"),
        },
        CALENDAR: {("combo box", LUNAR), ("table", "月历"), ("table", "日期")},
    }


def calendar_buttons():
    """The calendar's own buttons, which take no focus but are clicked."""
    today = datetime.date.today()
    return {"上个月", "下个月", MONTHS[today.month - 1], f"{today.year}年"}


def names_of(a11y, caption):
    # A calendar's days are cells of its table, read out by their numbers.
    found = [(role, name) for role, name in a11y.focusable(a11y.window(caption)) if role != "cell"]
    # The lunar box says what it is, then today's lunar date.
    found = [(role, LUNAR if name.startswith(LUNAR) and len(name) > len(LUNAR) else name)
             for role, name in found]
    print(f"{caption}: {sorted(found)}")
    for role, name in found:
        h.check(chinese(name), f"{caption}: the {role} is named {name!r}, not in Chinese")
    return set(found)


def every_control_named(app, a11y):
    main = app.main_window()
    # The splash is the about window: its one control is the mail link.
    about = h.wait_until(lambda: [w for w in a11y.windows() if w[1] == ""], 10,
                         what="the about window on the accessibility bus")
    found = set(a11y.focusable(about[0][2]))
    print(f"about: {sorted(found)}")
    h.check(found == {("label", "点击这里与我联系")}, f"the about window's controls: {found}")
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")

    expected = expected_names()
    h.check(names_of(a11y, MAIN) >= expected[MAIN], f"main window: expected {sorted(expected[MAIN])}")
    for caption, walk in ((RELATION, h.MENU_RELATION), (AGE, h.MENU_AGE), (CALENDAR, h.MENU_CALENDAR)):
        h.choose(main, *walk)
        window = app.window_named(caption)
        found = names_of(a11y, caption)
        h.check(found >= expected[caption], f"{caption}: expected {sorted(expected[caption] - found)} "
                                            f"among {sorted(found)}")
        if caption == CALENDAR:
            shown = a11y.walk(a11y.window(CALENDAR))
            buttons = {name for role, name, ref in shown
                       if role in ("push button", "button menu") and a11y.has_state(ref, STATE_SHOWING)}
            print(f"calendar buttons: {sorted(buttons)}")
            h.check(buttons == calendar_buttons(), f"the calendar's buttons: {sorted(buttons)}")
            lunar = next(ref for role, name, ref in shown if role == "combo box")
            name = a11y.describe(lunar)[1]
            print(f"lunar box: {name}")
            h.check(name.startswith(LUNAR) and "年" in name and "月" in name, f"the lunar box reads {name!r}")
            h.check(a11y.has_state(lunar, STATE_FOCUSABLE), "the lunar box takes the focus")
        window.key("Escape")
        h.wait_until(lambda: not window.viewable(), 3, what=f"{caption} to close")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    a11y_main(every_control_named)
