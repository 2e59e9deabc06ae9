"""What a tune costs while it plays, beside what the same samples cost pacat
and paplay on the same private sound server: wake-ups and CPU per second of
the tune, and the program's CPU while its window idles with the tune playing
beside the one-label baseline's with paplay playing the tune. Run by bench.py
(the part "playing"); the pairs are interleaved.

The program's tune is the main window's, measured once it is all rendered,
so what is measured is playing samples; the others play the same samples as
the program renders them (xhd_soundbench --dump).
"""
import os
import statistics
import subprocess
import sys
import time

import harness as h

RATE = 44100
WINDOW = 8.0  # seconds measured
LEAD = 2.0  # seconds of pacat's and paplay's play before the window: their start-up is not playing
SOUND_THREADS = ("xhd-sound", "threaded-ml")  # the sound thread and libpulse's own


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def counters(pid, names=None):
    """For each of the process's threads, or those named: voluntary context
    switches (each one a sleep, so a wake-up) and CPU seconds."""
    found = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/comm") as f:
                if names and f.read().strip() not in names:
                    continue
            with open(f"{base}/{tid}/status") as f:
                switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
            with open(f"{base}/{tid}/schedstat") as f:
                found[tid] = (switches, int(f.read().split()[0]) / 1e9)
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            pass
    return found


def over_window(pids_names, seconds=WINDOW):
    """(wake-ups, CPU seconds) of each (pid, names) over the next `seconds`:
    of the threads there at its start, and those that come during it."""
    before = [counters(pid, names) for pid, names in pids_names]
    time.sleep(seconds)
    after = [counters(pid, names) for pid, names in pids_names]
    return [(sum(a[t][0] - b.get(t, (0, 0))[0] for t in a), sum(a[t][1] - b.get(t, (0, 0))[1] for t in a))
            for a, b in zip(after, before)]


class Playing:
    def __init__(self, bench, tools):
        self.bench = bench
        self.tools = tools
        self.samples = os.path.join(bench.args.workdir, "MainWindowMusic.raw")
        subprocess.run([tools.soundbench, "--dump", "MainWindowMusic", self.samples, tools.soundfont], check=True)
        self.seconds = os.path.getsize(self.samples) / (4 * RATE)

    def program(self):
        """The program's sound threads and the whole program over the window,
        once the main window's tune plays from its recording."""
        app = self.bench.launch(self.bench.program)
        try:
            self.bench.main_window(app)
            self.bench.dismiss_splash(app)
            tune_started = time.monotonic()
            # Rendered: the sound thread has all but stopped working.
            def sound_cpu():
                return sum(cpu for _, cpu in counters(app.pid, ("xhd-sound",)).values())
            last = sound_cpu()
            while True:
                time.sleep(0.3)
                now = sound_cpu()
                if now - last < 0.003:
                    break
                last = now
            if time.monotonic() - tune_started + WINDOW > self.seconds - 1:
                return None  # the window would outlast the tune
            sound, whole = over_window([(app.pid, SOUND_THREADS), (app.pid, None)])
            return sound, whole
        finally:
            app.stop()

    def player(self, command):
        """A player of the same samples over the window, from LEAD seconds in."""
        proc = subprocess.Popen(command, stdin=open(self.samples, "rb") if "pacat" in command[0] else None,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(LEAD)
            return over_window([(proc.pid, None)])[0]
        finally:
            proc.terminate()
            proc.wait()

    def baseline_with_paplay(self):
        """The one-label baseline idling while paplay plays the samples."""
        app = self.bench.launch(self.bench.baseline)
        proc = None
        try:
            app.first_map()
            proc = subprocess.Popen(self.paplay(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(LEAD)
            window, player = over_window([(app.pid, None), (proc.pid, None)])
            return window[1] + player[1]
        finally:
            if proc:
                proc.terminate()
                proc.wait()
            app.stop()

    def pacat(self):
        return ["pacat", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=2"]

    def paplay(self):
        return ["paplay", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=2", self.samples]


def spread(values, digits=1):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def measure(bench, tools, pairs):
    """Adds this part's rows and notes to `bench`; `tools` gives a soundbench
    that can --dump and the soundfont to render with."""
    playing = Playing(bench, tools)
    got = {"wakes": [], "cpu": [], "whole": [], "pacat": [], "paplay": [], "floor": []}
    skipped = 0
    for i in range(pairs):
        runs = ["program", "pacat", "paplay", "floor"]
        for kind in (runs if i % 2 == 0 else runs[::-1]):
            if kind == "program":
                measured = playing.program()
                if measured is None:
                    skipped += 1
                    continue
                (wakes, cpu), (_, whole) = measured
                got["wakes"].append(wakes / WINDOW)
                got["cpu"].append(cpu / WINDOW)
                got["whole"].append(whole / WINDOW)
            elif kind == "floor":
                got["floor"].append(playing.baseline_with_paplay() / WINDOW)
            else:
                wakes, cpu = playing.player(playing.pacat() if kind == "pacat" else playing.paplay())
                got[kind].append((wakes / WINDOW, cpu / WINDOW))
            time.sleep(0.3)
        log(f"  playing: pair {i + 1} done")
    n = min(len(got["wakes"]), len(got["pacat"]), len(got["paplay"]), len(got["floor"]))
    if n == 0:
        bench.notes.append("Playing tune: not measured, the main window's tune was never all rendered in time")
        return
    pacat_wakes = [w for w, _ in got["pacat"]][:n]
    paplay_wakes = [w for w, _ in got["paplay"]][:n]
    paplay_cpu = [c for _, c in got["paplay"]][:n]
    pacat_cpu = [c for _, c in got["pacat"]][:n]
    wakes, cpu, whole, floor = got["wakes"][:n], got["cpu"][:n], got["whole"][:n], got["floor"][:n]
    wake_ratios = [a / b for a, b in zip(wakes, pacat_wakes) if b > 0]
    cpu_ratios = [a / b for a, b in zip(cpu, paplay_cpu) if b > 0]
    idle_ratios = [a / b for a, b in zip(whole, floor) if b > 0]
    rows = bench.rows
    rows.append(("Playing tune: wake-ups per second of tune, the program's sound threads; baseline: pacat "
                 f"(paplay {spread(paplay_wakes)})", spread(wakes), spread(pacat_wakes),
                 f"{spread(wake_ratios, 2)}x" if wake_ratios else "", "≤ 2x",
                 "yes" if wake_ratios and statistics.median(wake_ratios) <= 2 else "NO", f"{n}"))
    rows.append(("Playing tune: CPU per second of tune (ms), the program's sound threads; baseline: paplay "
                 f"(pacat {spread([c * 1000 for c in pacat_cpu], 2)})", spread([c * 1000 for c in cpu], 2),
                 spread([c * 1000 for c in paplay_cpu], 2), f"{spread(cpu_ratios, 2)}x" if cpu_ratios else "",
                 "≤ 2x", "yes" if cpu_ratios and statistics.median(cpu_ratios) <= 2 else "NO", f"{n}"))
    rows.append(("Playing tune: the program idle with its tune playing (% of a core); baseline: the one-label "
                 "baseline idle while paplay plays the tune", spread([w * 100 for w in whole], 2),
                 spread([f * 100 for f in floor], 2), f"{spread(idle_ratios, 2)}x" if idle_ratios else "", "",
                 "", f"{n}"))
    bench.notes.append(
        f"Playing tune: the main window's tune ({playing.seconds:.1f} s rendered), over {WINDOW:.0f} s once it "
        f"is all rendered; pacat and paplay play the same samples from {LEAD:.0f} s in. Wake-ups are voluntary "
        f"context switches, CPU is from schedstat, summed over {', '.join(SOUND_THREADS)} for the program and "
        f"over the whole process for the others; ratios are taken pair by pair (median, lowest–highest)"
        + (f"; {skipped} program runs left out, the tune rendering too long for the window" if skipped else "")
        + ".")
