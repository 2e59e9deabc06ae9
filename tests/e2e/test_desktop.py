"""The main window and the splash match the desktop entry that an install
puts in place, and carry the icon at each size.

    test_desktop.py BUILD-DIR APP-ID
"""
import os
import subprocess
import sys
import tempfile

import harness as h
from desktopmatch import matches_its_launcher


def both_windows_match(app, desktop_file):
    splash = app.window_sized(427, 327)
    matches_its_launcher(splash, desktop_file)
    main = app.main_window()
    matches_its_launcher(main, desktop_file)
    app.dismiss_splash()
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    build, app_id = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        desktop = os.path.join(prefix, "share", "applications", f"{app_id}.desktop")
        h.main(lambda app: both_windows_match(app, desktop))
