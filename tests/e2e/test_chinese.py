"""The toolkit's own words in Chinese on a system whose language is not:
the program runs with LANG=C.UTF-8 and no LANGUAGE.

The texts are read from the real program's widget tree through the
accessibility bus (AT-SPI on a D-Bus session of the test's own), the way a
screen reader reads them: xdotool and xprop see windows but no button text,
and reading pixels would need character recognition. Nothing in the program
is there for the test."""
import datetime
import os
import sys
import tempfile

import harness as h
from a11y import Accessibility, latin_words, require
from test_game import START_TITLE, menu_height

FILE_DIALOG_TITLE = "打开"
SUBFOLDER = "相册"
PICTURE = "照片.jpg"
CALENDAR = "万年历"
MONTHS = ["一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"]
WEEKDAYS = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"}

def file_dialog_in_chinese(app, a11y, main, top):
    main.click(320 + 67, top + 10 + 10)                # zx: 用自己的图片做精灵
    dialog = app.window_named(FILE_DIALOG_TITLE)
    texts = a11y.texts(a11y.window(FILE_DIALOG_TITLE))
    buttons = [name for role, name in texts if role == "push button"]
    print("file dialog:", FILE_DIALOG_TITLE, buttons)
    h.check(len(buttons) >= 2, f"the file dialog's buttons: {texts}")
    for text in [FILE_DIALOG_TITLE, *buttons]:
        h.check(not latin_words(text), f"the file dialog shows {text!r}")
    file_columns_in_chinese(a11y)
    dialog.key("Escape")
    h.wait_until(lambda: not dialog.viewable(), 3, what="the file dialog to close")


def file_columns_in_chinese(a11y):
    """The detail view's size, type and date of the working folder's
    subfolder and picture: Qt formats them with the system's locale and names
    a folder's type with a word of its own translation lacks."""
    window = a11y.window(FILE_DIALOG_TITLE)
    tree = a11y.find(window, "tree", "文件")
    headers = [name for role, name, _ in a11y.walk(tree) if role == "column header"]
    cells = [name for role, name, _ in a11y.walk(tree) if role == "tree item"]
    rows = [cells[i:i + len(headers)] for i in range(0, len(cells), len(headers))]
    print("file dialog columns:", headers, rows)
    h.check(len(headers) == 4 and len(rows) == 2, f"two rows of four columns: {headers} {rows}")
    by_name = {row[0]: row[1:] for row in rows}
    h.check(by_name.get(SUBFOLDER, [None, None])[1] == "文件夹", f"the folder's type: {by_name}")
    h.check(by_name.get(PICTURE, [None])[0] == "13 字节", f"the picture's size: {by_name}")
    for row in rows:
        for text in row[1:]:                         # the names are the user's own
            # Format names (JPEG) are written in Latin letters in Chinese too,
            # as in the file-type list's own "JPG文件".
            words = [word for word in latin_words(text) if not word.isupper()]
            h.check(not words, f"the file dialog's columns show {text!r}")


def calendar_in_chinese(app, a11y, main):
    month = MONTHS[datetime.date.today().month - 1]
    h.choose(main, *h.MENU_CALENDAR)
    window = app.window_named(CALENDAR)
    texts = a11y.texts(a11y.window(CALENDAR), skip=("list item",))
    names = {name for _, name in texts}
    print("calendar:", month in names and month, sorted(names & WEEKDAYS))
    h.check(month in names, f"the calendar's header does not show {month}: {sorted(names)}")
    h.check(WEEKDAYS <= names, f"the calendar's weekday names: {sorted(names)}")
    window.key("Escape")
    h.wait_until(lambda: not window.viewable(), 3, what="the calendar to close")


def start_box_says_ok_in_chinese(app, a11y, main, top):
    main.click(326 + 62, top + 37 + 12)                # 按钮1: 开始游戏
    box = app.window_named(START_TITLE)
    buttons = [name for role, name in a11y.texts(a11y.window(START_TITLE)) if role == "push button"]
    print("Start box:", buttons)
    h.check(buttons == ["确定"], f"the Start box's buttons read {buttons}, not 确定")
    box.key("Return")
    h.wait_until(lambda: not box.viewable(), 3, what="the Start box to close")


def toolkit_speaks_chinese(app, a11y):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    file_dialog_in_chinese(app, a11y, main, top)
    calendar_in_chinese(app, a11y, main)
    start_box_says_ok_in_chinese(app, a11y, main, top)
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    require()
    # A system in another language: C.UTF-8 and nothing more.
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        os.environ.pop(variable, None)
    os.environ["LANG"] = "C.UTF-8"
    with tempfile.TemporaryDirectory() as folder:
        # The file dialog opens in the working folder: a small one.
        os.chdir(folder)
        os.mkdir(SUBFOLDER)
        with open(PICTURE, "w") as picture:
            picture.write("hello world!\n")             # 13 bytes
        a11y = Accessibility()
        try:
            print(toolkit_speaks_chinese.__name__)
            app = h.App(a11y.env())
            h.drive(app, lambda: toolkit_speaks_chinese(app, a11y))
        finally:
            a11y.close()
