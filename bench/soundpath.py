"""What the sound path costs a player, on the real binary: from a click on
开始游戏 to the tune's first sound on the null sink, the sound thread's CPU
and the peak memory while a player cycles Start and 重选精灵, the sound
libraries mapped with no audio device, and the splash's first frame beside the
same program with no sound. Run by bench.py (the part "soundpath").
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import harness as h


def log(*args):
    print(*args, file=sys.stderr, flush=True)

START_TITLE = "操作说明："
BYTES_PER_SECOND = 44100 * 4
SOUNDFONT = "/usr/share/sounds/sf2/default-GM.sf2"
CYCLES = 20


def spread(values, digits=0):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


class Recorder:
    """What the null sink plays, each block with the time it came in."""

    def __init__(self):
        self.blocks = []
        self.proc = subprocess.Popen(["parec", "-d", "xhd_null.monitor", "--format=s16le", "--channels=2",
                                      "--rate=44100", "--raw", "--latency-msec=10"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            data = self.proc.stdout.read(1764)  # 10 ms
            if not data:
                return
            self.blocks.append((time.monotonic(), data))

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join(2)

    def first_heard(self, pattern, after):
        """When the first frames of `pattern` were played after the time `after`, or None."""
        data = b"".join(d for _, d in self.blocks)
        ends, total = [], 0
        for t, d in self.blocks:
            total += len(d)
            ends.append((total, t))
        at = data.find(pattern)
        while at >= 0:
            if at % 4 == 0:
                end, t = next((e, t) for e, t in ends if e > at)
                played = t - (end - at) / BYTES_PER_SECOND
                if played > after:
                    return played
            at = data.find(pattern, at + 1)
        return None


class SoundPath:
    def __init__(self, bench, build, tools):
        self.bench = bench
        self.tools = tools
        self.build = build
        self.program = os.path.join(build, "app", "xihadou")
        self.module = os.path.join(build, "lib", "xihadou", "libxihadou-sound.so")

    def launch(self, program=None, env=None):
        return self.bench.launch(program or self.program, None, env)

    def ready(self, app):
        main = self.bench.main_window(app)
        self.bench.dismiss_splash(app)
        h.wait_until(main.maximised, 5, what="the main window maximised")
        return main, self.tools.menu_height(main)

    def start(self, app, main, top):
        """Clicks 开始游戏 and closes its message box; returns the time of the click."""
        clicked = time.monotonic()
        main.click(326 + 62, top + 49)
        box = app.wait_map(lambda m: m["title"] == START_TITLE and m["ms"] / 1000 >= clicked - app.started - 0.05,
                           5, "the start message box")
        h.Window(box["wid"]).key("Return")
        h.wait_until(lambda: not h.Window(box["wid"]).viewable(), 5, what="the start message box to close")
        return clicked

    def reselect(self, main, top):
        main.click(8 + 40, top + 20)

    # --- click to first sound ---------------------------------------------------
    def first_sound(self, runs, workdir):
        dump = os.path.join(workdir, "StartTune.raw")
        subprocess.run([self.tools.soundbench, "--dump", "StartTune", dump, SOUNDFONT], check=True)
        with open(dump, "rb") as f:
            rendered = f.read()
        first = next(i for i in range(0, len(rendered), 4) if rendered[i:i + 4] != b"\0\0\0\0")
        # Looked for half a second in: a null sink's monitor may miss the
        # first hundredths of a second after a tune changes.
        into = first + BYTES_PER_SECOND // 2
        pattern = rendered[into:into + 4 * 256]
        lead_ms = first / BYTES_PER_SECOND * 1000
        firsts, laters, missed = [], [], 0
        for _ in range(runs):
            app = self.launch()
            try:
                main, top = self.ready(app)
                time.sleep(1.0)
                recorder = Recorder()
                time.sleep(0.3)
                t0 = self.start(app, main, top)
                time.sleep(1.5)
                self.reselect(main, top)
                time.sleep(3.0)  # 重选's tune renders meanwhile
                t1 = self.start(app, main, top)
                time.sleep(1.0)
                recorder.stop()
                heard0, heard1 = recorder.first_heard(pattern, t0), recorder.first_heard(pattern, t1)
                if heard0 is None or heard1 is None or heard0 > t1:
                    log(f"  soundpath: StartTune not found after a click ({heard0}, {heard1})")
                    missed += 1
                    continue
                firsts.append((heard0 - t0 - 0.5) * 1000)
                laters.append((heard1 - t1 - 0.5) * 1000)
            finally:
                app.stop()
            time.sleep(0.3)
        return firsts, laters, missed, lead_ms

    # --- cycles ------------------------------------------------------------------
    def cycles(self, workdir):
        """Sound-thread CPU per Start/重选 cycle once each tune has played, and
        the peak RSS over the cycles above the RSS at rest before them."""
        app = self.launch()
        try:
            main, top = self.ready(app)
            time.sleep(3.0)
            # Each tune once, with time to render in full.
            self.start(app, main, top)
            time.sleep(3.0)
            self.reselect(main, top)
            time.sleep(4.0)
            rest = rss_kib(app.pid, "VmRSS")
            with open(f"/proc/{app.pid}/clear_refs", "w") as f:
                f.write("5")  # VmHWM from here
            before = sound_thread_cpu(app.pid, self.tools.cpu_seconds)
            began = time.monotonic()
            for _ in range(CYCLES):
                self.start(app, main, top)
                time.sleep(0.5)
                self.reselect(main, top)
                time.sleep(0.5)
            took = time.monotonic() - began
            after = sound_thread_cpu(app.pid, self.tools.cpu_seconds)
            peak = rss_kib(app.pid, "VmHWM")
            return (after - before) * 1000 / CYCLES, (peak - rest) / 1024, rest / 1024, took
        finally:
            app.stop()

    # --- no audio device ---------------------------------------------------------
    def sound_libraries(self):
        program = set(ldd(self.program))
        return {lib for lib in ldd(self.module) if lib not in program}

    def mapped_without_device(self, workdir):
        """The sound libraries mapped after a Start with no audio device: those
        the module links that the same program without its module does not map."""
        runtime = tempfile.mkdtemp(dir=workdir)
        env = {k: v for k, v in os.environ.items() if k not in ("PULSE_SERVER", "ALSA_CONFIG_PATH")}
        env["XDG_RUNTIME_DIR"] = runtime
        libs = self.sound_libraries()
        without = self.mapped(self.bare(workdir), env)
        mapped = {lib: size for lib, size in self.mapped(self.program, env).items() if lib in libs - set(without)}
        return len(mapped), sum(mapped.values()) / 2**20, sorted(os.path.basename(lib) for lib in mapped)

    def mapped(self, program, env):
        app = self.launch(program, env=env)
        try:
            main, top = self.ready(app)
            self.start(app, main, top)
            time.sleep(2.0)
            mapped = {}
            with open(f"/proc/{app.pid}/maps") as f:
                for line in f:
                    parts = line.split()
                    if len(parts) >= 6 and parts[5].startswith("/"):
                        lib = os.path.realpath(parts[5])
                        lo, hi = (int(x, 16) for x in parts[0].split("-"))
                        mapped[lib] = mapped.get(lib, 0) + hi - lo
            return mapped
        finally:
            app.stop()

    def bare(self, workdir):
        """The program alone in a folder without its sound module."""
        folder = os.path.join(workdir, "nosound", "bin")
        os.makedirs(folder, exist_ok=True)
        return shutil.copy(self.program, folder)

    # --- the splash ---------------------------------------------------------------
    def splash(self, runs, workdir):
        bare = self.bare(workdir)
        times = {"program": [], "bare": []}
        for i in range(runs):
            for kind in (("program", "bare") if i % 2 == 0 else ("bare", "program")):
                app = self.launch(self.program if kind == "program" else bare)
                try:
                    m = app.wait_map(lambda m: m["size"] == self.tools.splash_size, what="the splash")
                    times[kind].append(m["ms"])
                finally:
                    app.stop()
                time.sleep(0.3)
        return times["program"], times["bare"]


def ldd(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    libs = []
    for line in out.splitlines():
        parts = line.split("=>")
        if len(parts) == 2 and parts[1].strip().startswith("/"):
            libs.append(os.path.realpath(parts[1].split()[0]))
    return libs


def rss_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def sound_thread_cpu(pid, cpu_seconds):
    """CPU seconds of the thread named xhd-sound (0 if it has none)."""
    total = 0.0
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/comm") as f:
                if f.read().strip() == "xhd-sound":
                    total += cpu_seconds(f"{base}/{tid}/stat")
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def measure(bench, tools):
    """Adds this part's rows and notes to `bench`; `tools` gives bench.py's
    menu_height, cpu_seconds, splash_size and a soundbench that can --dump."""
    path = SoundPath(bench, bench.args.build, tools)
    runs = bench.args.runs
    workdir = bench.args.workdir
    rows, notes = bench.rows, bench.notes

    firsts, laters, missed, lead = path.first_sound(max(3, runs // 2), workdir)
    if firsts:
        rows.append(("Sound path: click on 开始游戏 to StartTune's first sound on the null sink, first Start of a "
                     "run (ms, median)", spread(firsts), "", "", "", "", f"{len(firsts)}"))
        later = statistics.median(laters)
        rows.append(("Sound path: the same, a later Start of the same tune (ms, median)", spread(laters), "", "",
                     "≤ 60 ms", "yes" if later <= 60 else "NO", f"{len(laters)}"))
    notes.append(f"Sound path: the first sound is found by its samples (the first 256 non-silent frames of "
                 f"StartTune as rendered) in a 10 ms-latency recording of the sink's monitor; StartTune's own "
                 f"lead-in is {lead:.1f} ms; {missed} runs where it was not found are left out. The click is timed "
                 f"as xdotool is started.")

    cpu, peak, rest, took = path.cycles(workdir)
    rows.append((f"Sound path: sound-thread CPU per Start/重选 cycle, {CYCLES} cycles once each tune has played "
                 f"(ms)", f"{cpu:.1f}", "", "", "≤ 30 ms", "yes" if cpu <= 30 else "NO", "1"))
    rows.append((f"Sound path: peak RSS (VmHWM) over {CYCLES} cycles above the RSS at rest before them (MiB)",
                 f"+{peak:.1f} (rest {rest:.1f})", "", "", "≤ +20 MiB", "yes" if peak <= 20 else "NO", "1"))
    notes.append(f"Sound path: the {CYCLES} cycles took {took:.0f} s (a Start, its box closed, 0.5 s, 重选, "
                 f"0.5 s); VmHWM reset through /proc/PID/clear_refs at rest.")

    count, mib, names = path.mapped_without_device(workdir)
    rows.append(("Sound path: sound libraries mapped with no audio device, after a Start (libraries, MiB)",
                 f"{count} ({mib:.1f} MiB)", "", "", "0", "yes" if count == 0 else "NO", "1"))
    notes.append(f"Sound path: sound libraries are those the module links (ldd) that the same program without "
                 f"its module does not map; no device is PULSE_SERVER unset, an empty runtime folder and no ALSA "
                 f"card ({'no' if not os.path.isdir('/dev/snd') else 'a'} /dev/snd on this machine). Mapped: "
                 + (", ".join(names) or "none") + ".")

    program, bare = path.splash(runs, workdir)
    p, b = statistics.median(program), statistics.median(bare)
    rows.append(("Sound path: splash mapped after the start (ms, median); baseline: the same program without "
                 "its sound module", spread(program), spread(bare), f"{p / b:.2f}x", "≤ 1.05x",
                 "yes" if p / b <= 1.05 else "NO", f"{runs}"))
