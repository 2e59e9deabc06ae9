"""A short tune played twice through a real PulseAudio server of the test's
own, recorded off its null sink: each play sounds for as long as the tune
lasts and no longer than its ring-out, the player closes the output
afterwards, and the tune is rendered once: the soundfont loaded once, and
the second play the very samples of the first.

With "full-disk" the player's home and temporary folder are a tmpfs too
small for the rendered tune, so the unnamed file it renders into fills up
after about a second: each play ends there, with a line that says so, and
since nothing of it can be kept, the second play renders it again. That
needs a mount namespace; without one the check is skipped.

With "cut", StartTune plays five times over and, a second or so in, a tune
of silence is asked for: StartTune must stop at once, not play on through
the seconds the output held of it.

Usage: check_pulse_sound.py TUNEPLAYER_PROBE SOUND_MODULE [full-disk|cut]
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from soundserver import SoundServer  # noqa: E402

SKIPPED = 77
RATE = 44100
SOUNDFONTS = ["/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
              "/usr/share/sounds/sf2/FluidR3_GM.sf2"]
RING_OUT_SECONDS = 6.0
LOUD = 100  # of 32767: above any dither or rounding
FULL_DISK = "size=192k"  # 49,152 frames: 1.1 s of the 2 s tune
START_MISSED = RATE // 2  # a third of a second of the rendered tune
CUT_WITHIN = 0.4  # seconds; the output holds half a second of a tune at the least, two at the most


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def short_tune():
    """A Standard MIDI File of four piano quarter notes at 120 a minute, and its length in seconds."""
    division, quarter_usec = 480, 500_000
    events = bytearray(b"\x00\xff\x51\x03" + quarter_usec.to_bytes(3, "big") + b"\x00\xc0\x00")
    for note in (60, 64, 67, 72):
        events += bytes([0x00, 0x90, note, 0x60, 0x83, 0x60, 0x80, note, 0x40])  # 0x83 0x60: 480 ticks
    events += b"\x00\xff\x2f\x00"
    smf = (b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
           + division.to_bytes(2, "big") + b"MTrk" + len(events).to_bytes(4, "big") + bytes(events))
    return smf, 4 * quarter_usec / 1e6


def silent_tune():
    """A Standard MIDI File of two seconds without a note."""
    events = b"\x00\xff\x51\x03\x07\xa1\x20" + b"\x8f\x00\xff\x2f\x00"  # 500000 us a quarter; 1920 ticks
    return (b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
            + (480).to_bytes(2, "big") + b"MTrk" + len(events).to_bytes(4, "big") + events)


def full_disk_prefix(folder):
    """A command prefix that runs a program with a tiny tmpfs over `folder`, or None."""
    mount = f"mount -t tmpfs -o {FULL_DISK} none '{folder}'"
    for flags in (["--mount"], ["--mount", "--map-root-user"]):
        if subprocess.run(["unshare", *flags, "sh", "-c", mount], capture_output=True).returncode == 0:
            return ["unshare", *flags, "sh", "-c", mount + ' && exec "$0" "$@"']
    return None


def main():
    probe, module = sys.argv[1], sys.argv[2]
    full_disk = sys.argv[3:] == ["full-disk"]
    if sys.argv[3:] == ["cut"]:
        return cut(probe, module)
    fonts = [f for f in SOUNDFONTS if os.path.exists(f)]
    if not fonts or not shutil.which("pulseaudio") or not shutil.which("parec"):
        print("needs a General MIDI soundfont, pulseaudio and parec")
        return SKIPPED
    smf, tune_seconds = short_tune()
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        tune = os.path.join(runtime, "tune.mid")
        with open(tune, "wb") as f:
            f.write(smf)
        prefix = []
        if full_disk:
            home = os.path.join(runtime, "home")
            os.mkdir(home)
            prefix = full_disk_prefix(home)
            if prefix is None:
                print("skipped: unshare may not mount a tmpfs here (needs root or user namespaces)")
                return SKIPPED
        server = SoundServer(runtime)
        env = dict(server.env, QT_LOGGING_RULES="xhd.sound.debug=true")
        if full_disk:
            env.update(HOME=home, TMPDIR=home)
            env.pop("XDG_CACHE_HOME", None)
        try:
            raw = os.path.join(runtime, "heard.raw")
            with open(raw, "wb") as out:
                recorder = subprocess.Popen(["parec", "-d", "xhd_null.monitor", "--format=s16le",
                                             "--channels=2", f"--rate={RATE}", "--raw", "--latency-msec=50"],
                                            stdout=out, env=env)
            wait_until(lambda: os.path.getsize(raw) > 0, "the recording to start")
            player = subprocess.Popen([*prefix, probe, module, ",".join(fonts), "pulseaudio"], env=env,
                                      stdin=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            for play in (1, 2):
                player.stdin.write(f"1 {tune}\n")
                player.stdin.flush()
                wait_until(lambda: plays_over(heard(raw)) == play, f"play {play} to be heard")
            wait_until(lambda: not server.has_stream(), "the output to close after the tune", 10)
            player.stdin.close()
            said = player.stderr.read()
            if player.wait(10) != 0:
                fail(f"the player ended with status {player.returncode}:\n{said}")
            recorder.terminate()
            recorder.wait()
            samples = heard(raw)
        finally:
            server.stop()
    renders = said.count("xhd.sound: rendering a tune")
    loads = said.count("xhd.sound: loading")
    print(f"rendered {renders} times, the soundfont loaded {loads} times")
    expected = 2 if full_disk else 1
    if renders != expected or loads != expected:
        fail(f"expected the tune rendered and the soundfont loaded {expected} times:\n{said}")
    warnings = [line for line in said.splitlines() if "rendering a tune" not in line and "loading" not in line]
    if warnings != (["xhd.sound: no room left for the rendered tune (No space left on device); it ends early"] * 2
                    if full_disk else []):
        fail(f"the player said:\n{said}")
    plays = stretches(samples)
    if len(plays) != 2:
        fail(f"{len(plays)} stretches of sound heard, not two: {[f'{len(p) / RATE:.2f} s' for p in plays]}")
    for heard_play in plays:
        seconds = len(heard_play) / RATE
        peak = max(max(abs(left), abs(right)) for left, right in heard_play)
        print(f"heard {seconds:.2f} s of sound (the tune lasts {tune_seconds:.2f} s), peak {peak} of 32767")
        shortest, longest = ((0.5, tune_seconds - 0.5) if full_disk
                             else (tune_seconds - 0.5, tune_seconds + RING_OUT_SECONDS))
        if not shortest <= seconds <= longest:
            fail(f"{seconds:.2f} s of sound, for a tune of {tune_seconds:.2f} s")
        if peak >= 32767:
            fail("the sound clips")
    # Lined up at their ends: a null sink's monitor misses the first few
    # hundredths of a second of a stream that starts on it (a whole quarter
    # second for the first one on a new server).
    same = min(len(plays[0]), len(plays[1])) - START_MISSED
    if plays[0][-same:] != plays[1][-same:]:
        first = next(i for i in range(same) if plays[0][i - same] != plays[1][i - same])
        fail(f"the second play differs from the first at frame {first} of the last {same}")
    print(f"the last {same / RATE:.2f} s of both plays are the same samples")
    print("PASS")
    return 0


def cut(probe, module):
    fonts = [f for f in SOUNDFONTS if os.path.exists(f)]
    if not fonts or not shutil.which("pulseaudio") or not shutil.which("parec"):
        print("needs a General MIDI soundfont, pulseaudio and parec")
        return SKIPPED
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        silence = os.path.join(runtime, "silence.mid")
        with open(silence, "wb") as f:
            f.write(silent_tune())
        server = SoundServer(runtime)
        try:
            raw = os.path.join(runtime, "heard.raw")
            with open(raw, "wb") as out:
                recorder = subprocess.Popen(["parec", "-d", "xhd_null.monitor", "--format=s16le",
                                             "--channels=2", f"--rate={RATE}", "--raw", "--latency-msec=20"],
                                            stdout=out, env=server.env)
            wait_until(lambda: os.path.getsize(raw) > 0, "the recording to start")
            player = subprocess.Popen([probe, module, ",".join(fonts), "pulseaudio"], env=server.env,
                                      stdin=subprocess.PIPE, text=True)
            player.stdin.write("5 StartTune\n")
            player.stdin.flush()
            wait_until(lambda: (lambda first, last: last - first > RATE)(*loud_frames(heard(raw))), "StartTune")
            asked = len(heard(raw)) // 2
            player.stdin.write(f"1 {silence}\n")
            player.stdin.flush()
            wait_until(lambda: len(heard(raw)) // 2 > asked + 3 * RATE, "three seconds more")
            player.stdin.close()
            player.wait(10)
            recorder.terminate()
            recorder.wait()
            late = (loud_frames(heard(raw))[1] - asked) / RATE
        finally:
            server.stop()
    print(f"StartTune heard {late:.2f} s after the next tune was asked for")
    if late > CUT_WITHIN:
        fail(f"StartTune went on for {late:.2f} s after the next tune was asked for")
    print("PASS")
    return 0


def loud_frames(samples):
    """The first and the last loud frame, to a hundredth of a second, or (0, 0)."""
    block = 2 * RATE // 100
    loud = [at // 2 for at in range(0, len(samples) - block + 1, block)
            if max(samples[at:at + block]) > LOUD or -min(samples[at:at + block]) > LOUD]
    return (loud[0], loud[-1] + block // 2) if loud else (0, 0)


def wait_until(condition, what, seconds=30):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            fail(f"waited {seconds} s for {what}")
        time.sleep(0.1)


def heard(raw):
    samples = array.array("h")
    with open(raw, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) - len(data) % 4])
    return samples


def stretches(samples):
    """The stretches of sound, as lists of (left, right) frames from the first
    loud frame to the last one before a second of quiet."""
    frames = list(zip(samples[0::2], samples[1::2]))
    loud = [i for i, (left, right) in enumerate(frames) if max(abs(left), abs(right)) > LOUD]
    found = []
    start = None
    for n, i in enumerate(loud):
        if start is None:
            start = i
        if n + 1 == len(loud) or loud[n + 1] - i > RATE:
            found.append(frames[start:i + 1])
            start = None
    return found


def plays_over(samples):
    """How many stretches of sound a second of quiet has followed, looked at in
    blocks of a hundredth of a second."""
    block = 2 * RATE // 100
    quiet, over, sounding = 0, 0, False
    for at in range(0, len(samples) - block + 1, block):
        part = samples[at:at + block]
        if max(part) > LOUD or -min(part) > LOUD:
            quiet, sounding = 0, True
        else:
            quiet += 1
            if sounding and quiet == 100:
                over, sounding = over + 1, False
    return over

if __name__ == "__main__":
    sys.exit(main())
