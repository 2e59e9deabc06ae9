"""The program writes nothing: a whole session with Qt's file and colour
dialogs (a folder browsed, the view changed, a custom colour added) leaves
the home and configuration folders as empty as they were, and the next start
shows no custom colour. Within the run the dialogs keep what they had: the
file dialog's folder, and the own picture when the dialog is cancelled."""
import os
import struct
import sys
import tempfile
import time

import harness as h
from a11y import STATE_SHOWING, Accessibility, require
from test_game import menu_height

FILE_DIALOG = "打开"
COLOUR_DIALOG = "其他颜色"
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
WHITE = (255, 255, 255)


def write_bmp(path, size, rgb):
    """A plain 24-bit BMP of one colour."""
    row = bytes([rgb[2], rgb[1], rgb[0]]) * size
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * size
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def files_under(*folders):
    """Everything in the folders but the sound server's own client files
    (PulseAudio's library links its runtime folder into pulse/), which the
    program does not write."""
    found = []
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            if root == folder and "pulse" in dirs:
                dirs.remove("pulse")
            found += [os.path.join(root, name) for name in dirs + files]
    return found


def sprite_colour(main, top):
    """The middle of the first sprite's box (图片框1 at 104, 72, 80 x 80)."""
    return h.Shot(main).rgb(104 + 40, top + 72 + 40)


def open_colour_dialog(app, main, top):
    main.click(136 + 36, top + 32 + 12)                # 颜色选择器1
    menu = h.wait_until(lambda: next((w for w in app.windows() if w.name() != h.MAIN_CAPTION), None), 3,
                        what="the colour picker's menu")
    x, y, w, hgt = menu.client()
    h.move_to(x + w // 2, y + hgt - 10)                # its last item: 其他颜色…
    h.run("xdotool", "click", "1")
    return app.window_named(COLOUR_DIALOG)


def custom_pixels(a11y, dialog, colour):
    well = a11y.find(a11y.window(COLOUR_DIALOG), "filler", "自定义颜色(C)")
    x, y, w, hgt = a11y.extents(well)
    cx, cy, _, _ = dialog.client()
    return h.Shot(dialog).count((x - cx, y - cy, w, hgt), lambda c: h.near(c, colour, 8))


def first_session(app, a11y, picture):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    main.click(111 + 34, top + 8 + 12)                 # 选择框1: the first sprite shows

    # The file dialog: into the pictures folder, the list view, a picture.
    main.click(320 + 67, top + 10 + 10)                # zx
    dialog = app.window_named(FILE_DIALOG)
    dialog.type(os.path.dirname(picture))
    dialog.key("Return")
    window = a11y.window(FILE_DIALOG)
    h.wait_until(lambda: a11y.find(window, "combo box", os.path.dirname(picture)), 3,
                 what="the dialog to show the pictures folder")
    # An emptied name box closes the completer's list, which would take the
    # next click for itself.
    h.run("xdotool", "key", "ctrl+a", "BackSpace")
    h.wait_until(lambda: {w.wid for w in app.windows()} <= {main.wid, dialog.wid}, 3,
                 what="the completer's list to close")
    a11y.click(a11y.find(window, "push button", "列表视图"))
    h.wait_until(lambda: a11y.has_state(a11y.find(window, "list", "文件"), STATE_SHOWING), 3,
                 what="the list view")
    dialog.type(os.path.basename(picture))
    dialog.key("Return")
    h.wait_until(lambda: not dialog.viewable(), 3, what="the file dialog to close")
    h.wait_until(lambda: h.near(sprite_colour(main, top), BLUE, 8), 5, what="the sprite to show the picture")

    # Cancelled: the picture stays.
    main.click(320 + 67, top + 10 + 10)
    dialog = app.window_named(FILE_DIALOG)
    window = a11y.window(FILE_DIALOG)
    h.check(a11y.find(window, "combo box", os.path.dirname(picture)),
            "the dialog should open in the folder last used")
    h.check(a11y.has_state(a11y.find(window, "list", "文件"), STATE_SHOWING)
            and not a11y.has_state(a11y.find(window, "tree", "文件"), STATE_SHOWING),
            "the dialog should open in the list view chosen last")
    dialog.key("Escape")
    h.wait_until(lambda: not dialog.viewable(), 3, what="the file dialog to close")
    # Nothing may happen meanwhile: a picture dropped or read again would show by now.
    time.sleep(1)
    h.check(h.near(sprite_colour(main, top), BLUE, 8),
            f"after a cancel the sprite shows {sprite_colour(main, top)}, not the picture")

    # The colour dialog: green added to the custom colours.
    colours = open_colour_dialog(app, main, top)
    window = a11y.window(COLOUR_DIALOG)
    a11y.click(a11y.find(window, "text", "HTML(H)："))
    h.run("xdotool", "key", "ctrl+a")
    h.run("xdotool", "type", "#00ff00")
    h.run("xdotool", "key", "Tab")
    a11y.click(a11y.find(window, "push button", "添加到自定义颜色(A)"))
    h.wait_until(lambda: custom_pixels(a11y, colours, GREEN) > 50, 3, what="green among the custom colours")
    colours.key("Escape")
    h.wait_until(lambda: not colours.viewable(), 3, what="the colour dialog to close")

    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


def second_session(app, a11y):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    colours = open_colour_dialog(app, main, top)
    # The custom colours start white, once the dialog is drawn.
    h.wait_until(lambda: custom_pixels(a11y, colours, WHITE) > 50, 3, what="the custom colours to be drawn")
    h.check(custom_pixels(a11y, colours, GREEN) == 0, "the custom colour of the last run came back")
    colours.key("Escape")
    h.wait_until(lambda: not colours.viewable(), 3, what="the colour dialog to close")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    require()
    with tempfile.TemporaryDirectory() as folder:
        home = os.path.join(folder, "home")
        config = os.path.join(folder, "config")
        pictures = os.path.join(folder, "work", "pictures")
        for path in (home, config, pictures):
            os.makedirs(path)
        picture = os.path.join(pictures, "blue.bmp")
        write_bmp(picture, 80, BLUE)
        # The file dialog opens in the working folder.
        os.chdir(os.path.join(folder, "work"))
        a11y = Accessibility()
        try:
            env = dict(a11y.env(), HOME=home, XDG_CONFIG_HOME=config)
            for session in (lambda app: first_session(app, a11y, picture), lambda app: second_session(app, a11y)):
                app = h.App(env)
                try:
                    session(app)
                except AssertionError as e:
                    app.kill()
                    sys.stderr.write(app.proc.stderr.read())
                    h.fail(str(e))
                finally:
                    app.kill()
                written = files_under(home, config)
                h.check(not written, f"the program wrote {written}")
        finally:
            a11y.close()
    print("PASS")
