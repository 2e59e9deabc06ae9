"""A screen reader hears the whole program: in the main window, the three
tool windows and the about window every control has a Chinese name and the
role it plays (the sprites are animations, the mail link a link, the colour
picker says its colour, the calendar's days are whole dates), and a new
relationship verdict is sent out as it appears. Read through the
accessibility bus of the real program."""
import datetime

import harness as h
from a11y import STATE_FOCUSABLE, STATE_SHOWING, chinese
from a11y import main as a11y_main
from test_tools import AGE, CALENDAR, RELATION

MAIN = h.MAIN_CAPTION
ABOUT = "关于本程序"
LUNAR = "农历日期："
PICKER = "界面颜色："
# AT-SPI names the role of a table's cell one way or the other.
CELLS = ("cell", "table cell")

MONTHS = ["一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"]


def chinese_date(day):
    return f"{day.year}年{day.month}月{day.day}日星期{'一二三四五六日'[day.weekday()]}"


def expected_names():
    """The focusable controls of each window as (role, name), by window."""
    return {
        MAIN: {
            ("check box", "一个精灵"), ("check box", "二个精灵"), ("check box", "三个精灵"),
            ("check box", "用自己的图片做精灵"),
            ("button menu", PICKER),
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
    # The days are checked apart, as whole dates.
    found = [(role, name) for role, name in a11y.focusable(a11y.window(caption)) if role not in CELLS]
    # The lunar box and the picker say what they are, then what they hold.
    for prefix in (LUNAR, PICKER):
        found = [(role, prefix if name.startswith(prefix) and len(name) > len(prefix) else name)
                 for role, name in found]
    print(f"{caption}: {sorted(found)}")
    for role, name in found:
        h.check(chinese(name), f"{caption}: the {role} is named {name!r}, not in Chinese")
    return set(found)


def about_window(a11y):
    about = a11y.window(ABOUT, timeout=10)
    found = set(a11y.focusable(about))
    print(f"about: {sorted(found)}")
    h.check(found == {("link", "点击这里与我联系")}, f"the about window's controls: {found}")


def main_window(a11y):
    h.check(names_of(a11y, MAIN) >= expected_names()[MAIN], f"main window: expected {sorted(expected_names()[MAIN])}")
    shown = a11y.walk(a11y.window(MAIN))
    sprites = sorted(name for role, name, _ in shown if role == "animation")
    print(f"sprites: {sprites}")
    h.check(sprites == sorted(["第一个精灵", "第二个精灵", "第三个精灵"]), f"the sprites read as {sprites}")
    picker = [name for role, name, _ in shown if role == "button menu"]
    h.check(len(picker) == 1 and picker[0].startswith(PICKER) and picker[0].endswith("色")
            and len(picker[0]) > len(PICKER) + 1, f"the colour picker reads {picker}")


def calendar_window(a11y):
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
    days = [name for role, name, ref in shown if role in CELLS and a11y.has_state(ref, STATE_SHOWING)]
    print(f"days: {days[:3]} … {days[-1:]} ({len(days)})")
    h.check(len(days) == 42, f"{len(days)} days shown")
    h.check(chinese_date(datetime.date.today()) in days, f"today is not read as {chinese_date(datetime.date.today())}")


def relation_window(a11y, window, heard):
    boxes = [ref for role, name, ref in a11y.walk(a11y.window(RELATION)) if role == "text"]
    for box, number in zip(boxes, ("12", "15")):
        a11y.click(box)
        h.run("xdotool", "type", number)
    button = a11y.find(a11y.window(RELATION), "push button", "点击本按钮显示您和他（她）的关系……")
    a11y.click(button)
    h.wait_until(lambda: "知心朋友！" in heard(), 5, what="the verdict to be sent out as it appears")


def whole_program_read(app, a11y):
    heard = a11y.listen("object:text-changed", "TextChanged")
    main = app.main_window()
    about_window(a11y)
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    main_window(a11y)

    expected = expected_names()
    for caption, walk in ((RELATION, h.MENU_RELATION), (AGE, h.MENU_AGE), (CALENDAR, h.MENU_CALENDAR)):
        h.choose(main, *walk)
        window = app.window_named(caption)
        found = names_of(a11y, caption)
        h.check(found >= expected[caption], f"{caption}: expected {sorted(expected[caption] - found)} "
                                            f"among {sorted(found)}")
        if caption == CALENDAR:
            calendar_window(a11y)
        if caption == RELATION:
            h.check("知心朋友！" not in heard(), "a verdict was heard before any was asked for")
            relation_window(a11y, window, heard)
        window.key("Escape")
        h.wait_until(lambda: not window.viewable(), 3, what=f"{caption} to close")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    a11y_main(whole_program_read)
