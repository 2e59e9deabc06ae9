"""Start-up, the maximised main window, its restored frame, and the three ways out."""
import sys

import harness as h


def starts_maximised_and_restores_to_its_frame(app):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="the main window to be maximised")
    sw, sh = h.screen_size()
    x, y, w, hgt = main.frame()
    h.check(w > 800 and hgt > 600, f"maximised frame {main.frame()} on a {sw}x{sh} screen")
    main.set_maximised(False)
    h.wait_until(lambda: main.frame() == (50, 50, 800, 600), 5,
                 what=f"the restored frame to be 50,50 800x600 (now {main.frame()})")
    # Maximise still works from the restored state, and restoring again keeps the frame.
    main.set_maximised(True)
    h.wait_until(main.maximised, 5, what="maximise again")
    main.set_maximised(False)
    h.wait_until(lambda: main.frame()[2:] == (800, 600), 5, what="the frame size after a second restore")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "Esc must end the program with status 0")


def close_box_ends_it(app):
    main = app.main_window()
    app.dismiss_splash()
    main.close_box()
    h.check(app.wait_exit() == 0, "the close box must end the program with status 0")


def exit_item_ends_it(app):
    main = app.main_window()
    app.dismiss_splash()
    h.choose(main, *h.MENU_EXIT)
    h.check(app.wait_exit() == 0, "退出程序 must end the program with status 0")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    for scenario in (starts_maximised_and_restores_to_its_frame, close_box_ends_it, exit_item_ends_it):
        print(scenario.__name__)
        h.main(scenario)
