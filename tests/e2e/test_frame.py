"""The main window's frame under a window manager that honours the Motif hints
on their own (IceWM), on an X server of its own: at 800 x 600 no resizing is
offered, maximise is, and maximise and restore work."""
import os
import shutil
import subprocess
import sys
import tempfile

import harness as h
from test_game import START_TITLE, menu_height
from test_shell import keeps_its_size, maximises_and_restores_again
from test_tools import RELATION, cannot_get_lost

# Motif functions: move, minimise, maximise, close; no resize.
FIXED_SIZE_FUNCTIONS = 0x04 | 0x08 | 0x10 | 0x20


def start_icewm():
    """Xvfb and IceWM on a display of their own; returns the processes."""
    xvfb = h.start_xvfb()
    # IceWM reads no user configuration from a home of its own.
    home = tempfile.mkdtemp()
    wm = subprocess.Popen(["icewm"], env=dict(os.environ, HOME=home),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    h.wait_until(lambda: "window id" in h.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
                 10, what="IceWM to manage the screen")
    return [wm, xvfb], home


def motif_functions(window):
    out = h.xprop(window.wid, "_MOTIF_WM_HINTS")
    values = [int(v, 0) for v in out.split("=", 1)[1].split(",")] if "=" in out else []
    return values[1] if len(values) > 1 and values[0] & 1 else None


def fixed_but_maximisable(app):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="the main window to start maximised")
    h.check(main.frame()[2] > 800, f"maximised frame {main.frame()}")
    main.set_maximised(False)
    h.wait_until(lambda: main.frame() == (50, 50, 800, 600), 5,
                 what=f"the restored frame to be 50,50 800x600 (now {main.frame()})")
    h.wait_until(lambda: motif_functions(main) == FIXED_SIZE_FUNCTIONS, 2,
                 what=f"Motif functions without resize (now {h.xprop(main.wid, '_MOTIF_WM_HINTS')})")
    actions = h.xprop(main.wid, "_NET_WM_ALLOWED_ACTIONS")
    h.check("_NET_WM_ACTION_RESIZE" not in actions, f"resizing is still offered: {actions}")
    h.check("_NET_WM_ACTION_MAXIMIZE_HORZ" in actions and "_NET_WM_ACTION_MAXIMIZE_VERT" in actions,
            f"maximise is not offered: {actions}")
    # Programs may still ask the window manager for another size.
    keeps_its_size(main)
    maximises_and_restores_again(main)
    main.key("Escape")
    h.check(app.wait_exit() == 0, "Esc must end the program with status 0")


def modal_windows_stay_in_reach(app):
    """Under a window manager that honours the Motif hints a tool window and
    a message box offer no minimising at all, and a click on the main window
    leaves them the active window."""
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    h.choose(main, *h.MENU_RELATION)
    relation = app.window_named(RELATION)
    cannot_get_lost(main, relation, RELATION, honours_motif=True)
    relation.key("Escape")
    h.wait_until(lambda: not relation.viewable(), 3, what="the relation window to close")
    main.click(326 + 62, top + 37 + 12)               # 按钮1: the Start box
    box = app.window_named(START_TITLE)
    cannot_get_lost(main, box, START_TITLE, honours_motif=True)
    box.key("Return")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "Esc must end the program with status 0")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    if not shutil.which("icewm"):
        h.fail("icewm is not installed (scripts/packages-test.txt)")
    processes, home = start_icewm()
    try:
        for scenario in (fixed_but_maximisable, modal_windows_stay_in_reach):
            print(scenario.__name__)
            h.main(scenario)
    finally:
        for process in processes:
            process.terminate()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)
