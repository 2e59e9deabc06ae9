"""Where no platform of Qt's can show a window, the program says so in one
line and ends with status 1, rather than Qt's core dump.

    check_no_display.py PROGRAM
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading

LINE = 'xihadou: cannot open the display ""; it needs a desktop to show its windows'


def turning_away():
    """Listens where an X server on a display of this machine would, and
    hangs up on every connection at once, as a server that refuses the
    program does. Returns the display's number and the listening socket."""
    for number in range(200, 300):
        if os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        listener = socket.socket(socket.AF_UNIX)
        try:
            listener.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            listener.close()
            continue
        listener.listen(8)

        def hang_up():
            while True:
                try:
                    connection, _ = listener.accept()
                except OSError:
                    return
                connection.close()
        threading.Thread(target=hang_up, daemon=True).start()
        return number, listener
    raise RuntimeError("no free display number")


def main(program):
    failures = []
    refusing, listener = turning_away()
    # Next to it, a display nothing serves at all.
    nobody = next(n for n in range(refusing + 1, 400) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    with tempfile.TemporaryDirectory() as runtime, listener:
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
            "an X display nobody serves": {"DISPLAY": f":{nobody}", "XDG_RUNTIME_DIR": runtime},
            "the same as unix:N.S": {"DISPLAY": f"unix:{nobody}.0", "XDG_RUNTIME_DIR": runtime},
            # Qt itself finds out, after its own words on the matter.
            "an X server that turns the program away": {"DISPLAY": f":{refusing}", "XDG_RUNTIME_DIR": runtime},
        }
        for name, extra in cases.items():
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR")}
            env.update(extra)
            out = subprocess.run([program], env=env, capture_output=True, text=True, timeout=30)
            said = out.stderr.strip()
            print(f"{name}: status {out.returncode}, {said!r}")
            line = LINE.replace('""', f'"{extra.get("DISPLAY", "")}"')
            last = said.splitlines()[-1] if said else ""
            if out.returncode != 1 or last != line or ("turns" not in name and said != line):
                failures.append(name)
    for name in failures:
        print("FAIL:", name, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
