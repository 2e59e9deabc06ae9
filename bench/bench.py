"""Start-up, memory, idle and sound figures of the program beside a baseline.

Run through bench/run.sh, which provides the X session (DISPLAY), the sound
server (PULSE_SERVER) and the built binaries. Every figure of the program is
measured in the same run as the baseline's, interleaved run by run, because
absolute times on a shared machine mean little.
"""
import argparse
import array
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import firstframes  # noqa: E402
import harness as h  # noqa: E402
import playing  # noqa: E402
import soundpath  # noqa: E402

MAIN_CAPTION = h.MAIN_CAPTION
SPLASH_SIZE = (427, 327)
START_BOX_TITLE = "操作说明："
SF2_LINK = "/usr/share/sounds/sf2/default-GM.sf2"
SOUNDFONTS = (("TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2"),
              ("FluidR3_GM", "/usr/share/sounds/sf2/FluidR3_GM.sf2"))
CLK_TCK = os.sysconf("SC_CLK_TCK")
# The idle row with nothing but the sprites: the last seconds of each idle run.
QUIET_SECONDS = 20


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


class Launched:
    """A program started under xhd_mapwatch, with the windows it has mapped."""

    def __init__(self, mapwatch, cmd, stderr_file, env=None):
        self.maps = []
        self.exit = None
        self._cond = threading.Condition()
        self.watch = subprocess.Popen([mapwatch, "--", *cmd], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=stderr_file, text=True,
                                      env=env)
        first = self.watch.stdout.readline().split()
        if len(first) < 2 or first[0] != "pid":
            raise RuntimeError(f"xhd_mapwatch did not start {cmd}: {first}")
        self.started = time.monotonic()
        self.pid = int(first[1])
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.watch.stdout:
            parts = line.rstrip("\n").split(" ", 7)
            with self._cond:
                if parts[0] == "map":
                    self.maps.append({"ms": float(parts[1]), "wid": parts[2],
                                      "size": (int(parts[3]), int(parts[4])),
                                      "override": parts[5] == "1", "title": parts[7] if len(parts) > 7 else ""})
                elif parts[0] == "exit":
                    self.exit = int(parts[1])
                self._cond.notify_all()

    def wait_map(self, predicate, timeout=20.0, what="a window"):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for m in self.maps:
                    if not m["override"] and predicate(m):
                        return m
                if self.exit is not None:
                    raise RuntimeError(f"the program ended ({self.exit}) before {what} was mapped")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError(f"timed out waiting for {what}")
                self._cond.wait(left)

    def first_map(self, timeout=20.0):
        return self.wait_map(lambda m: True, timeout, "the first window")

    def since_start(self):
        return time.monotonic() - self.started

    def stop(self):
        if self.watch.poll() is None:
            try:
                self.watch.stdin.close()
            except OSError:
                pass
            try:
                self.watch.wait(5)
            except subprocess.TimeoutExpired:
                try:
                    os.kill(self.pid, 9)
                except ProcessLookupError:
                    pass
                self.watch.wait(5)


def rss(pid):
    """VmRSS and its parts, in MiB."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                values[key] = int(rest.split()[0]) / 1024
    return values


def cpu_seconds(stat_path):
    with open(stat_path) as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def thread_cpu(pid):
    """CPU seconds per thread name (threads of one name added up)."""
    out = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/comm") as f:
                name = f.read().strip()
            out[name] = out.get(name, 0.0) + cpu_seconds(f"{base}/{tid}/stat")
        except (FileNotFoundError, ProcessLookupError):
            pass
    return out


def menu_height(main):
    shot = h.Shot(main)
    for y in range(shot.height):
        if h.near(shot.rgb(470, y), h.PINK, 8):
            return y
    raise RuntimeError("no pink client area in the main window")


def animating(main):
    """True when the window's pixels change within half a second."""
    first = h.Shot(main).pixels
    time.sleep(0.5)
    return h.Shot(main).pixels != first


def start_recording(path):
    """Records what the null sink plays into `path`, until finish_peak."""
    out = open(path, "wb")
    proc = subprocess.Popen(["parec", "-d", "xhd_null.monitor", "--format=s16le", "--channels=2",
                             "--rate=44100", "--raw", "--latency-msec=50"],
                            stdout=out, stderr=subprocess.DEVNULL)
    out.close()
    return proc, path


def finish_peak(recording):
    """Loudest sample recorded (0 = silence)."""
    proc, path = recording
    proc.terminate()
    proc.wait()
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    samples = array.array("h")
    samples.frombytes(data[:len(data) - len(data) % 2])
    return max((abs(s) for s in samples), default=0)


class Bench:
    def __init__(self, args):
        self.args = args
        self.program = os.path.join(args.build, "app", "xihadou")
        self.baseline = os.path.join(args.build, "bench", "xhd_baseline")
        self.mapwatch = os.path.join(args.build, "bench", "xhd_mapwatch")
        self.soundbench = os.path.join(args.build, "bench", "xhd_soundbench")
        self.stderr_path = os.path.join(args.workdir, "programs.stderr")
        self.stderr = open(self.stderr_path, "w")
        self.rows = []
        self.notes = []
        # Taken before the runs: the tree may move on while they go.
        self.commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"],
                                     capture_output=True, text=True).stdout.strip()
        self.dirty = subprocess.run(["git", "-C", HERE, "status", "--porcelain", "--", ".."],
                                    capture_output=True, text=True).stdout.strip()

    def launch(self, path, soundfont=None, env=None):
        cmd = [path]
        if soundfont:
            # A private mount namespace: only this process sees the other soundfont.
            cmd = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   f'mount --bind "$0" {SF2_LINK} && exec "$@"', soundfont, path]
        return Launched(self.mapwatch, cmd, self.stderr, env)

    # --- the program's own steps, as a person does them -------------------
    def main_window(self, app):
        m = app.wait_map(lambda m: m["title"] == MAIN_CAPTION, what="the main window")
        return h.Window(m["wid"])

    def dismiss_splash(self, app):
        m = app.wait_map(lambda m: m["size"] == SPLASH_SIZE, what="the splash")
        splash = h.Window(m["wid"])
        splash.key("Escape")
        h.wait_until(lambda: not splash.viewable(), 5, what="the splash to close")

    def show_sprites(self, app):
        main = self.main_window(app)
        self.dismiss_splash(app)
        h.wait_until(main.maximised, 5, what="the main window maximised")
        top = menu_height(main)
        for left in (111, 181, 251):
            main.click(left + 8, top + 20)
            time.sleep(0.1)
        return main, top

    def park_pointer(self):
        """Out of the sprites' way; xdotool's --sync would wait for a move that never comes."""
        w, hgt = h.screen_size()
        if h.pointer() != (w - 1, hgt - 1):
            h.move_to(w - 1, hgt - 1)

    # --- start-up ----------------------------------------------------------
    def startup(self):
        runs = self.args.runs
        first, main, base = [], [], []
        loads = [load_average()]
        for i in range(runs):
            order = ("program", "baseline") if i % 2 == 0 else ("baseline", "program")
            for which in order:
                if which == "program":
                    app = self.launch(self.program)
                    try:
                        first.append(app.first_map()["ms"])
                        main.append(app.wait_map(lambda m: m["title"] == MAIN_CAPTION,
                                                 what="the main window")["ms"])
                    finally:
                        app.stop()
                else:
                    app = self.launch(self.baseline)
                    try:
                        base.append(app.first_map()["ms"])
                    finally:
                        app.stop()
                time.sleep(0.3)
        loads.append(load_average())
        b = statistics.median(base)
        for label, values in (("first window mapped", first), ("main window mapped", main)):
            p = statistics.median(values)
            self.rows.append((f"Start-up: {label} (ms, median)", f"{p:.0f} ({min(values):.0f}–{max(values):.0f})",
                              f"{b:.0f} ({min(base):.0f}–{max(base):.0f})", f"{p / b:.2f}x", "≤ 1.3x",
                              "yes" if p / b <= 1.3 else "NO", f"{runs}"))
        same = sum(1 for a, b in zip(first, main) if a == b)
        self.notes.append(f"Start-up: the first window mapped was the main window in {same}/{runs} runs; "
                          f"load average {loads[0]} before, {loads[1]} after.")

    # --- the first frames beside the floor ------------------------------------
    def floor(self):
        firstframes.floor(self)

    def instructions(self):
        firstframes.instructions(self)

    def sprites(self):
        firstframes.sprites(self, menu_height)

    # --- memory --------------------------------------------------------------
    def memory(self):
        runs = self.args.runs
        base_all = []
        for name, path in SOUNDFONTS:
            if not os.path.exists(path):
                self.notes.append(f"Memory with {name}: {path} is not installed; skipped.")
                continue
            prog, base, peaks, moving = [], [], [], []
            loads = [load_average()]
            for i in range(runs):
                order = ("program", "baseline") if i % 2 == 0 else ("baseline", "program")
                for which in order:
                    if which == "program":
                        r, peak, anim = self.memory_run_program(path)
                        prog.append(r)
                        peaks.append(peak)
                        moving.append(anim)
                    else:
                        base.append(self.memory_run_baseline())
                    time.sleep(0.3)
            loads.append(load_average())
            base_all += base
            p = statistics.median(x["VmRSS"] for x in prog)
            b = statistics.median(x["VmRSS"] for x in base)
            banon = statistics.median(x["RssAnon"] for x in base)
            bfiles = statistics.median(x["RssFile"] for x in base)
            anon = statistics.median(x["RssAnon"] for x in prog)
            files = statistics.median(x["RssFile"] for x in prog)
            self.rows.append((f"Memory: RSS 10 s after start, soundfont {name} (MiB, median)",
                              f"{p:.1f} (anon {anon:.1f}, file {files:.1f})", f"{b:.1f} (anon {banon:.1f}, file {bfiles:.1f})",
                              f"+{p - b:.1f} MiB", "≤ +25 MiB", "yes" if p - b <= 25 else "NO", f"{runs}"))
            self.notes.append(
                f"Memory with {name}: load average {loads[0]} before, {loads[1]} after; "
                f"sound heard on the null sink in {sum(1 for x in peaks if x > 0)}/{len(peaks)} runs "
                f"(median peak {statistics.median(peaks):.0f} of 32767); the window's pixels changed "
                f"(sprites animating) in {sum(moving)}/{len(moving)} runs.")

    def memory_run_program(self, soundfont, env=None):
        app = self.launch(self.program, soundfont, env)
        try:
            main, top = self.show_sprites(app)
            main.click(326 + 62, top + 49)
            box = app.wait_map(lambda m: m["title"] == START_BOX_TITLE, 5, "the start message box")
            h.Window(box["wid"]).key("Return")
            self.park_pointer()
            anim = animating(main)
            wait = 9.0 - app.since_start()
            if wait < 0:
                raise RuntimeError(f"the set-up took {app.since_start():.1f} s, past the 9 s mark")
            time.sleep(wait)
            rec = start_recording(os.path.join(self.args.workdir, "sink.raw"))
            time.sleep(max(0.0, 10.0 - app.since_start()))
            r = rss(app.pid)
            if self.args.smaps:
                os.makedirs(self.args.smaps, exist_ok=True)
                name = os.path.basename(soundfont or "no-device").split(".")[0]
                shutil.copyfile(f"/proc/{app.pid}/smaps",
                                os.path.join(self.args.smaps, f"{name}-{len(os.listdir(self.args.smaps))}.smaps"))
            peak = finish_peak(rec)
            return r, peak, anim
        finally:
            app.stop()

    def memory_run_baseline(self):
        app = self.launch(self.baseline)
        try:
            app.first_map()
            time.sleep(max(0.0, 10.0 - app.since_start()))
            if self.args.smaps:
                os.makedirs(self.args.smaps, exist_ok=True)
                shutil.copyfile(f"/proc/{app.pid}/smaps",
                                os.path.join(self.args.smaps, f"baseline-{len(os.listdir(self.args.smaps))}.smaps"))
            return rss(app.pid)
        finally:
            app.stop()

    # --- no audio device -----------------------------------------------------
    def nodevice(self):
        """The same steps with no audio device at all: no sound memory may stay behind."""
        runs = self.args.runs
        empty = os.path.join(self.args.workdir, "asound-empty.conf")
        client = os.path.join(self.args.workdir, "client-noautospawn.conf")
        open(empty, "w").close()
        with open(client, "w") as f:
            f.write("autospawn = no\n")
        silent_env = dict(os.environ, ALSA_CONFIG_PATH=empty, PULSE_CLIENTCONFIG=client,
                          PULSE_SERVER="unix:" + os.path.join(self.args.workdir, "no-pulse"))
        silent, sink, peaks = [], [], []
        loads = [load_average()]
        for i in range(runs):
            order = ("silent", "sink") if i % 2 == 0 else ("sink", "silent")
            for which in order:
                r, peak, _ = self.memory_run_program(None, silent_env if which == "silent" else None)
                (silent if which == "silent" else sink).append(r)
                if which == "sink":
                    peaks.append(peak)
                time.sleep(0.3)
        loads.append(load_average())
        p = statistics.median(x["VmRSS"] for x in silent)
        b = statistics.median(x["VmRSS"] for x in sink)
        anon = statistics.median(x["RssAnon"] for x in silent)
        banon = statistics.median(x["RssAnon"] for x in sink)
        self.rows.append(("Memory: RSS 10 s after start with no audio device; baseline: the same with the null "
                          "sink (MiB, median)", f"{p:.1f} (anon {anon:.1f})", f"{b:.1f} (anon {banon:.1f})",
                          f"{p - b:+.1f} MiB", "≤ +3 MiB", "yes" if p - b <= 3 else "NO", f"{runs}"))
        self.notes.append(f"No audio device: load average {loads[0]} before, {loads[1]} after; the null sink "
                          f"heard the tune in {sum(1 for x in peaks if x > 0)}/{len(peaks)} runs.")

    # --- idle ------------------------------------------------------------
    def idle(self):
        runs, seconds = self.args.idle_runs, self.args.idle_seconds
        kinds = ("three", "none", "baseline")
        whole = {k: [] for k in kinds}
        late = {k: [] for k in kinds}
        quiet = {k: [] for k in kinds}
        starts = {k: [] for k in kinds}
        threads = {"three": [], "none": []}
        loads = [load_average()]
        for i in range(runs):
            for k in kinds[i % 3:] + kinds[:i % 3]:
                share, late_share, quiet_share, per_thread, start = self.idle_run(k, seconds)
                whole[k].append(share)
                late[k].append(late_share)
                quiet[k].append(quiet_share)
                starts[k].append(start)
                if k in threads:
                    threads[k].append(per_thread)
                log(f"  idle {k}: {share:.2f}% of a core ({late_share:.2f}% in the second half)")
                time.sleep(0.3)
        loads.append(load_average())
        count = (f"{runs} (fewer than 10: 10 x {seconds} s x 3 would take {10 * seconds * 3 // 60} min)"
                 if runs < 10 else f"{runs}")
        half = seconds // 2
        for k, label, target, met in (
                ("three", "three sprites animating", "< 2%", lambda p, b: p < 2.0),
                ("none", "no sprite shown", "≈ baseline", lambda p, b: p <= max(2 * b, b + 0.2))):
            for figures, span in ((whole, f"over {seconds} s"), (late, f"over the last {half} s of those")):
                v, braw = figures[k], figures["baseline"]
                p, b = statistics.median(v), statistics.median(braw)
                self.rows.append((f"Idle: CPU {span}, {label} (% of one core, median)",
                                  f"{p:.2f} ({min(v):.2f}–{max(v):.2f})",
                                  f"{b:.2f} ({min(braw):.2f}–{max(braw):.2f})",
                                  f"+{p - b:.2f} points", target, "yes" if met(p, b) else "NO", count))
            if k == "three":
                # The sprites alone: the start music and its audio device long gone.
                v, braw = quiet[k], quiet["baseline"]
                p, b = statistics.median(v), statistics.median(braw)
                self.rows.append((f"Idle: CPU over the last {QUIET_SECONDS} s of those, {label}, nothing else "
                                  f"happening (% of one core, median)",
                                  f"{p:.2f} ({min(v):.2f}–{max(v):.2f})", f"{b:.2f} ({min(braw):.2f}–{max(braw):.2f})",
                                  f"+{p - b:.2f} points", "≤ 0.5%", "yes" if p <= 0.5 else "NO", count))
                if seconds - QUIET_SECONDS < 35:
                    self.notes.append(f"Idle: with --idle-seconds {seconds} the last {QUIET_SECONDS} s start "
                                      "before the start music and its audio device are surely over.")
            totals = {}
            for per in threads[k]:
                for name, cpu in per.items():
                    totals[name] = totals.get(name, 0.0) + cpu
            top = sorted(totals.items(), key=lambda kv: -kv[1])[:5]
            self.notes.append(
                f"Idle, {label}: the window opened {statistics.median(starts[k]):.1f} s after the start "
                f"(median); CPU by thread over the whole window (% of a core, mean of the runs): "
                + ", ".join(f"{n} {100 * c / len(threads[k]) / seconds:.2f}" for n, c in top))
        self.notes.append(f"Idle: load average {loads[0]} before, {loads[1]} after.")

    def idle_run(self, kind, seconds):
        app = self.launch(self.baseline if kind == "baseline" else self.program)
        try:
            if kind == "baseline":
                app.first_map()
            elif kind == "three":
                self.show_sprites(app)
            else:
                self.main_window(app)
                self.dismiss_splash(app)
            self.park_pointer()
            time.sleep(1.0)
            stat = f"/proc/{app.pid}/stat"
            start = app.since_start()
            before_threads = thread_cpu(app.pid)
            c0, t0 = cpu_seconds(stat), time.monotonic()
            # Marks at the second half and at the last QUIET_SECONDS, in time order.
            marks = {}
            for at in sorted({seconds - seconds // 2, max(0, seconds - QUIET_SECONDS)}):
                time.sleep(max(0.0, t0 + at - time.monotonic()))
                marks[at] = (cpu_seconds(stat), time.monotonic())
            time.sleep(max(0.0, t0 + seconds - time.monotonic()))
            c1, t1 = cpu_seconds(stat), time.monotonic()
            cm, tm = marks[seconds - seconds // 2]
            cq, tq = marks[max(0, seconds - QUIET_SECONDS)]
            after_threads = thread_cpu(app.pid)
            per = {n: after_threads[n] - before_threads.get(n, 0.0) for n in after_threads}
            # Threads that ended within the window still count in the process total.
            per["(threads that ended)"] = max(0.0, (c1 - c0) - sum(per.values()))
            return (100.0 * (c1 - c0) / (t1 - t0), 100.0 * (c1 - cm) / (t1 - tm), 100.0 * (c1 - cq) / (t1 - tq),
                    per, start)
        finally:
            app.stop()

    # --- sound --------------------------------------------------------------
    def sound(self):
        fonts = [p for _, p in SOUNDFONTS if os.path.exists(p)]
        cmd = [self.soundbench, "--runs", str(self.args.runs)]
        tunes = os.path.join(self.args.build, "media", "items")
        cmd += ["--tunes", tunes, *fonts]
        out = subprocess.run(cmd, capture_output=True, text=True)
        names = {p: n for n, p in SOUNDFONTS}
        rendered = False
        for line in out.stdout.splitlines():
            parts = line.split("\t")
            if parts[0] == "tune":
                tune, font, audio, render, speed, load_ms, n, source = parts[1:9]
                # One block of output means the player stopped at once: no tune to time.
                empty = float(audio) < 0.05
                self.rows.append((f"Sound: {tune} ({float(audio):.1f} s of audio) offline, {names.get(font, font)} "
                                  f"(times real time, median)",
                                  "no audio: the player stops at once" if empty else f"{float(speed):.0f}x",
                                  "1x (real time)", f"render {float(render) * 1000:.0f} ms, "
                                  f"soundfont load {float(load_ms):.0f} ms", "> 1x",
                                  "yes" if float(speed) > 1 and not empty else "NO", n))
                rendered = True
                if source != "resource":
                    self.notes.append(f"Sound: {tune} read from {tunes}, not from the program's resources.")
            elif parts[0] in ("missing", "failed"):
                self.rows.append((f"Sound: {' '.join(parts[1:])}", parts[0], "", "", "", "NO", "0"))
        if rendered:
            self.notes.append("Sound: each tune rendered ahead into its unnamed file as the sound module does, "
                              "up to the last tick and then its ring-out until a quarter second of silence, "
                              "so the audio differs by soundfont; the load includes making the synth.")
        if out.returncode != 0 and out.stderr.strip():
            self.notes.append("Sound bench said: " + out.stderr.strip().splitlines()[-1])

    # --- the restored main window keeping its size --------------------------
    def resize(self):
        """How long a resize asked by another program shows before the
        restored window puts its size back (openbox offers resizing with
        maximising, so the window manager carries the resize out)."""
        runs = max(5, self.args.runs)
        loads = [load_average()]
        app = self.launch(self.program)
        times = []
        try:
            main = self.main_window(app)
            self.dismiss_splash(app)
            h.wait_until(main.maximised, 5, what="the main window maximised")
            main.set_maximised(False)
            h.wait_until(lambda: main.frame() == (50, 50, 800, 600), 5, what="the restored frame")
            client = main.client()[2:]
            for _ in range(runs):
                seen = h.size_changes(main, 0.5, ["wmctrl", "-i", "-r", main.wid, "-e", "0,-1,-1,900,700"],
                                      after=0.05)
                times.append(1000 * h.time_at_other_sizes(seen, client, 0.5))
                h.wait_until(lambda: main.client()[2:] == client, 2, what=f"the size put back (seen {seen})")
        finally:
            app.stop()
        loads.append(load_average())
        typical = statistics.median(times)
        frame = 1000 / 60
        self.rows.append(("Restored main window: a resize to 900 x 700 asked by another program, time at the "
                          "other size (ms, median)", f"{typical:.1f} ({min(times):.1f}–{max(times):.1f})", "", "",
                          f"≤ {frame:.1f} ms (a 60 Hz frame)", "yes" if typical <= frame else "NO", f"{runs}"))
        self.notes.append(f"Resize: wmctrl asks openbox for 900 x 700, the window's size is read from the X "
                          f"server as fast as it answers for 0.5 s; load average {loads[0]} before, {loads[1]} after.")

    # --- a picture the player picks ------------------------------------------
    def pictures(self):
        bench = os.path.join(self.args.build, "bench", "xhd_picturebench")
        out = subprocess.run([bench, "--runs", str(max(3, self.args.runs // 2))], capture_output=True, text=True)
        for line in out.stdout.splitlines():
            parts = line.split("\t")
            if parts[0] != "picture":
                continue
            name, n = parts[1], parts[2]
            cpu, wall, peak, rcpu, rwall, rpeak, bound = (float(v) for v in parts[3:10])
            self.rows.append((f"Pictures: {name} into a sprite, beside a plain QImageReader decode "
                              f"(CPU ms, median)", f"{cpu:.0f}", f"{rcpu:.0f}", f"{cpu / max(rcpu, 1):.2f}x",
                              "", "", n))
            self.rows.append((f"Pictures: the same, time until every frame is in (ms, median)", f"{wall:.0f}",
                              f"{rwall:.0f}", f"{wall / max(rwall, 1):.2f}x", "", "", n))
            self.rows.append((f"Pictures: the same, peak RSS above the RSS before the load (MiB, median)",
                              f"+{peak:.1f}", f"+{rpeak:.1f}", f"{peak - rpeak:+.1f} MiB", f"≤ {bound:.0f} MiB",
                              "yes" if peak <= bound else "NO", n))
        self.notes.append("Pictures: each load in a process of its own on the offscreen platform, the sprite's box "
                          "80 x 80; the plain decode reads every frame at full size with QImageReader, as Qt's "
                          "own label or QMovie would; peak RSS is VmHWM after a reset through clear_refs.")
        if out.returncode != 0:
            self.notes.append("Picture bench failed: " + (out.stderr.strip().splitlines() or ["?"])[-1])

    # --- the sound path as a player meets it ---------------------------------
    def soundpath(self):
        tools = argparse.Namespace(menu_height=menu_height, cpu_seconds=cpu_seconds, splash_size=SPLASH_SIZE,
                                   soundbench=self.args.soundbench or self.soundbench)
        soundpath.measure(self, tools)

    # --- a tune while it plays, beside pacat and paplay -----------------------
    def playing(self):
        tools = argparse.Namespace(soundbench=self.args.soundbench or self.soundbench, soundfont=SF2_LINK)
        playing.measure(self, tools, self.args.runs)

    # --- report -------------------------------------------------------------
    def table(self):
        lines = ["| figure | 嘻哈豆 (xihadou) | baseline | ratio / difference | target | met | runs |",
                 "|---|---|---|---|---|---|---|"]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)

    def report(self):
        commit, dirty = self.commit, self.dirty
        text = ["# Benchmark results", "",
                f"Finished {datetime.datetime.now().isoformat(timespec='minutes')}, built from commit {commit}"
                + (" (work tree with uncommitted changes)" if dirty else "")
                + f", {os.cpu_count()} cores, `bash bench/run.sh {self.args.build}`.", "",
                "Medians, with the lowest and highest run in brackets. Start-up is timed from the",
                "process start to the X server's MapNotify of the window (its frame, under openbox",
                "on Xvfb); memory is VmRSS at 10 s with the three sprites shown, the start tune",
                "playing and its message box dismissed; idle is utime+stime over the window;",
                "sound plays to a PulseAudio null sink.", "",
                self.table(), "", "Notes:", ""]
        text += [f"- {n}" for n in self.notes]
        said = sorted(set(open(self.stderr_path).read().splitlines()))
        said = [s for s in said if "XDG_RUNTIME_DIR" not in s]
        if said:
            text += ["", "What the programs wrote on standard error (each line once):", ""]
            text += [f"    {s}" for s in said[:20]]
        return "\n".join(text) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle-runs", type=int, default=3)
    parser.add_argument("--idle-seconds", type=int, default=60)
    parser.add_argument("--only",
                        default="startup,floor,instructions,sprites,memory,nodevice,idle,sound,soundpath,playing,pictures,resize")
    parser.add_argument("--before", metavar="BUILD",
                        help="a build of an older commit, measured in the same turns in the parts floor, "
                             "instructions and sprites")
    parser.add_argument("--before-label", default="an older build", help="what --before is, for the table")
    parser.add_argument("--soundbench", help="an xhd_soundbench that can --dump, for a build without one")
    parser.add_argument("--out", default=os.path.join(HERE, "results.md"))
    parser.add_argument("--smaps", metavar="DIR",
                        help="keep each memory run's /proc/PID/smaps in DIR, to see where the memory goes")
    args = parser.parse_args()

    bench = Bench(args)
    for part in args.only.split(","):
        log(f"{part} (load average {load_average()})")
        try:
            getattr(bench, part)()
        except Exception as e:  # one broken part must not hide the others
            bench.notes.append(f"{part}: not measured: {e}")
            log(f"  {part} failed: {e}")
    text = bench.report()
    print(text)
    with open(args.out, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
