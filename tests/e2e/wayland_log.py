"""What the program and its Wayland compositor say to each other, read from
the program's own protocol log (libwayland's WAYLAND_DEBUG=client, on its
standard error): the windows it makes and their titles, what each is
configured to, where the keyboard goes, which it destroys. A screenshot shows
where a window is; this shows that a button's effect has happened before a
screenshot is read, so a test waits for the step it caused, not for a time."""
import re
import threading

import harness as h

ENV = {"WAYLAND_DEBUG": "client"}

# "[1234.567]  -> xdg_toplevel@19.set_title("万年历")" and events without the arrow.
LINE = re.compile(r"^\[\s*\d+\.\d+\]\s+(->\s+)?(\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


class Toplevel:
    def __init__(self, oid, surface, at):
        self.id, self.surface, self.at = oid, surface, at
        self.title = None
        self.size = None          # the window geometry the program last set
        self.configures = []      # (line, width, height)
        self.requests = []        # (line, name)
        self.destroyed = None     # line of its destroy request

    def asked(self, name, since=0):
        return any(at >= since and n == name for at, n in self.requests)

    def configured_since(self, since):
        return [(w, hgt) for at, w, hgt in self.configures if at >= since]

    def configured_size(self):
        """The last size the compositor set; (0, 0) leaves it to the program."""
        return next(((w, hgt) for _, w, hgt in reversed(self.configures) if w and hgt), None)

    def __repr__(self):
        return f"Toplevel({self.id}, {self.title!r}, size {self.size})"


class Popup:
    """A menu: its place, (x, y, w, h), is relative to its parent's window."""

    def __init__(self, oid, xdg_surface, parent, at):
        self.id, self.xdg_surface, self.parent, self.at = oid, xdg_surface, parent, at
        self.place = None
        self.done = None          # line of the compositor's popup_done: closed by it
        self.destroyed = None


class Protocol:
    """Reads the program's standard error from its start; the lines that are
    not protocol traffic are kept apart as what the program said."""

    def __init__(self, app):
        self.lines = []
        self.other = []
        self.toplevels = []
        self.popups = []
        self.keyboard = None      # (line, surface) of the last keyboard enter
        self.releases = []        # lines of the pointer's button releases
        self.keys = []            # lines of the keys that reached the program
        self.moves = []           # lines of the pointer's motions and entries
        self.errors = []
        self._surfaces = {}       # xdg_surface id -> wl_surface id
        self._live = {}           # xdg_toplevel id -> Toplevel
        self._lock = threading.Lock()
        self._done = 0
        self._thread = threading.Thread(target=self._read, args=(app.proc.stderr,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def finish(self, timeout=5):
        """Everything the program wrote, once it has ended."""
        self._thread.join(timeout)
        self.update()

    def mark(self):
        self.update()
        return len(self.lines)

    def said(self):
        self.update()
        return "\n".join(self.other)

    def update(self):
        with self._lock:
            new = self.lines[self._done:]
            start = self._done
            self._done = len(self.lines)
        for n, line in enumerate(new, start):
            m = LINE.match(line)
            if not m:
                self.other.append(line)
                continue
            request, interface, oid, name, args = bool(m.group(1)), m.group(2), int(m.group(3)), m.group(4), m.group(5)
            self._take(n, request, interface, oid, name, args)

    def _take(self, n, request, interface, oid, name, args):
        if interface == "wl_display" and name == "error":
            self.errors.append(args)
        elif interface == "xdg_wm_base" and name == "get_xdg_surface":
            ids = re.findall(r"@(\d+)", args)
            self._surfaces[int(ids[0])] = int(ids[1])
        elif interface == "xdg_surface" and name == "get_toplevel":
            top = Toplevel(int(re.search(r"@(\d+)", args).group(1)), self._surfaces.get(oid), n)
            top.xdg_surface = oid
            self._live[top.id] = top
            self.toplevels.append(top)
        elif interface == "xdg_surface" and name == "get_popup":
            ids = [int(v) for v in re.findall(r"@(\d+)", args)]
            self.popups.append(Popup(ids[0], oid, ids[1], n))
        elif interface == "xdg_popup" and name == "configure":
            for popup in self.popups:
                if popup.id == oid and popup.destroyed is None:
                    popup.place = tuple(int(v) for v in args.split(", "))
        elif interface == "xdg_popup" and name == "popup_done":
            for popup in self.popups:
                if popup.id == oid and popup.destroyed is None:
                    popup.done = n
        elif interface == "xdg_popup" and request and name == "destroy":
            for popup in self.popups:
                if popup.id == oid and popup.destroyed is None:
                    popup.destroyed = n
        elif interface == "xdg_surface" and name == "set_window_geometry":
            for top in self._live.values():
                if getattr(top, "xdg_surface", None) == oid:
                    top.size = tuple(int(v) for v in args.split(", ")[2:4])
        elif interface == "xdg_toplevel" and oid in self._live:
            top = self._live[oid]
            if name == "set_title":
                top.title = args[1:-1]
            elif name == "configure":
                w, hgt = (int(v) for v in args.split(", ")[:2])
                top.configures.append((n, w, hgt))
            elif request:
                top.requests.append((n, name))
                if name == "destroy":
                    top.destroyed = n
                    del self._live[oid]
        elif interface == "wl_keyboard" and name == "enter":
            surface = re.search(r"wl_surface@(\d+)", args)     # nil: a surface gone since
            self.keyboard = (n, int(surface.group(1)) if surface else None)
        elif interface == "wl_keyboard" and name == "leave":
            self.keyboard = (n, None)
        elif interface == "wl_keyboard" and name == "key":
            self.keys.append(n)
        elif interface == "wl_pointer" and name in ("motion", "enter"):
            self.moves.append(n)
        elif interface == "wl_pointer" and name == "button" and args.endswith(", 0"):
            self.releases.append(n)

    def wait(self, predicate, timeout, what):
        def ready():
            self.update()
            return predicate()
        return h.wait_until(ready, timeout, what=what)

    def window(self, title=None, since=0, timeout=15, exclude=()):
        """A window made since the mark, by its title (None: any title but
        those in exclude), once the program has given it a size."""
        def find():
            for top in self.toplevels:
                if top.at >= since and top.destroyed is None and top.size and top.title is not None \
                        and (top.title == title if title is not None else top.title not in exclude):
                    return top
            return None
        return self.wait(find, timeout, f"a window {title or ''!r} in the protocol log")

    def menu(self, since, parent=None, origin=(0, 0), timeout=10):
        """A menu opened since the mark, of the popup `parent` or else of the
        window whose surface's top left corner is at `origin` on the output,
        once placed; its place on the output is in its `output`."""
        def find():
            for popup in self.popups:
                if popup.at >= since and popup.destroyed is None and popup.place \
                        and (parent is None or popup.parent == parent.xdg_surface):
                    return popup
            return None
        popup = self.wait(find, timeout, "a menu in the protocol log")
        x, y, w, hgt = popup.place
        base = parent.output if parent is not None else origin
        x, y = x + base[0], y + base[1]
        popup.output = (x, y, w, hgt)
        return popup

    def has_keyboard(self, top, timeout=5):
        self.wait(lambda: self.keyboard and self.keyboard[1] == top.surface, timeout,
                  f"the keyboard on {top} (on surface {self.keyboard and self.keyboard[1]})")

    def released(self, since, timeout=5):
        self.wait(lambda: any(n >= since for n in self.releases), timeout, "the click to reach the program")
