"""Start-up, the maximised main window, its restored frame, and the three ways out."""
import sys

import harness as h

# Another program (or a drag) asking for another size; the frame must keep its own.
RESIZE = "0,-1,-1,900,700"
ATTEMPTS = 5


def keeps_its_size(main):
    """Resizes of the restored window are put back (how fast is a benchmark's
    figure: bench/bench.py --only resize)."""
    client = main.client()[2:]
    for _ in range(ATTEMPTS):
        # Watched until the window manager has carried the resize out and the
        # size is back, or for half a second where no other size shows.
        seen = h.size_changes(main, 0.5, ["wmctrl", "-i", "-r", main.wid, "-e", RESIZE], after=0.05,
                              until=lambda seen: len(seen) > 2 and seen[-1][1:] == client)
        h.wait_until(lambda: main.client()[2:] == client, 2,
                     what=f"the size to be put back (seen {seen})")
    h.check(main.frame() == (50, 50, 800, 600), f"the frame moved: {main.frame()}")


def frame_window(window):
    """The window manager's own window round the client (its parent): what
    shows on screen, black where the client does not fill it."""
    tree = h.run("xwininfo", "-id", window.wid, "-tree")
    return h.Window(tree.split("Parent window id: ")[1].split()[0]).client()


def quick_corner_drag(main):
    """A drag of the frame's corner in two quick steps, as a hand flicks it:
    the window manager resizes under the pointer and carries out nothing the
    program asks meanwhile. Afterwards the frame is 800 x 600 again, and the
    window manager's frame is the same size as the window in it."""
    x, y, w, hgt = main.frame()
    corner = (x + w - 2, y + hgt - 2)
    h.move_to(*corner)
    h.run("xdotool", "mousedown", "1")
    h.run("xdotool", "mousemove", str(corner[0] + 40), str(corner[1] + 25))
    h.run("xdotool", "mousemove", str(corner[0] + 80), str(corner[1] + 47))
    h.run("xdotool", "mouseup", "1")

    def settled():
        left, right, top, bottom = main.extents()
        cx, cy, cw, ch = main.client()
        return (main.frame() == (50, 50, 800, 600)
                and frame_window(main)[2:] == (cw + left + right, ch + top + bottom))
    h.wait_until(settled, 3, what=f"the frame 50,50 800x600 after a quick drag (frame {main.frame()}, "
                                  f"window manager's frame {frame_window(main)})")


def maximises_and_restores_again(main):
    """Maximise still works from the restored state, and restoring again keeps the frame."""
    main.set_maximised(True)
    h.wait_until(main.maximised, 5, what="maximise again")
    h.wait_until(lambda: main.frame()[2] > 800, 5, what=f"a maximised frame (now {main.frame()})")
    main.set_maximised(False)
    h.wait_until(lambda: main.frame() == (50, 50, 800, 600), 5,
                 what=f"50,50 800x600 after a second restore (now {main.frame()})")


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
    # openbox offers maximising only together with resizing (test_frame.py has
    # a window manager that does not): maximise must stay on offer here. The
    # restored window first withholds resizing, sees openbox withdraw
    # maximising with it, and offers resizing again.
    def maximise_offered():
        actions = h.xprop(main.wid, "_NET_WM_ALLOWED_ACTIONS")
        return "_NET_WM_ACTION_MAXIMIZE_HORZ" in actions and "_NET_WM_ACTION_MAXIMIZE_VERT" in actions
    h.wait_until(maximise_offered, 5,
                 what=f"maximise to be offered again ({h.xprop(main.wid, '_NET_WM_ALLOWED_ACTIONS')})")
    keeps_its_size(main)
    quick_corner_drag(main)
    maximises_and_restores_again(main)
    keeps_its_size(main)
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
