"""Where no platform of Qt's can show a window, the program says so in one
line and ends with status 1, rather than Qt's core dump.

    check_no_display.py PROGRAM
"""
import os
import socket
import subprocess
import sys
import tempfile

LINE = 'xihadou: cannot open the display ""; it needs a desktop to show its windows'


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as runtime:
        # A socket file that nothing listens on, as a compositor that ended leaves.
        stale = os.path.join(runtime, "wayland-stale")
        with socket.socket(socket.AF_UNIX) as s:
            s.bind(stale)
        cases = {
            "nothing set": {},
            "the default Wayland socket missing": {"XDG_RUNTIME_DIR": runtime},
            "a Wayland socket nobody listens on": {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "wayland-stale"},
            "the same by its full path": {"WAYLAND_DISPLAY": stale},
            "xcb asked for by name": {"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": runtime},
        }
        for name, extra in cases.items():
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR")}
            env.update(extra)
            out = subprocess.run([program], env=env, capture_output=True, text=True, timeout=30)
            said = out.stderr.strip()
            print(f"{name}: status {out.returncode}, {said!r}")
            if out.returncode != 1 or said != LINE:
                failures.append(name)
    for name in failures:
        print("FAIL:", name, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
