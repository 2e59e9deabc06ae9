"""A short tune played twice through a real PulseAudio server of the test's
own, recorded off its null sink: each play sounds for as long as the tune
lasts and no longer than its ring-out, the player closes the output
afterwards, and the tune is rendered once: the soundfont loaded once, and
the second play the very samples of the first.

With "full-disk" the player's home and temporary folder are a tmpfs far too
small for the rendered tune, so the unnamed file it renders into fills up
after a fraction of a second: the tune must still play in full, from memory,
and since that memory is not kept, the second play renders it again.
That needs a mount namespace; without one the check is skipped.

Usage: check_pulse_sound.py TUNEPLAYER_PROBE SOUND_MODULE [full-disk]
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
FULL_DISK = "size=64k"
START_MISSED = RATE // 2  # a third of a second of the rendered tune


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
            time.sleep(0.5)
            played = subprocess.run([*prefix, probe, module, ",".join(fonts), "pulseaudio", "twice", tune],
                                    env=env, capture_output=True, text=True, timeout=60)
            recorder.terminate()
            recorder.wait()
            if played.returncode != 3:
                fail(f"the player found no sound (status {played.returncode}):\n{played.stderr}")
            if full_disk and "kept in memory" not in played.stderr:
                fail(f"the disk did not fill up, or the player did not say so:\n{played.stderr}")
            samples = array.array("h")
            with open(raw, "rb") as f:
                data = f.read()
            samples.frombytes(data[:len(data) - len(data) % 4])
        finally:
            server.stop()
    renders = played.stderr.count("xhd.sound: rendering a tune")
    loads = played.stderr.count("xhd.sound: loading")
    print(f"rendered {renders} times, the soundfont loaded {loads} times")
    expected = 2 if full_disk else 1
    if renders != expected or loads != expected:
        fail(f"expected the tune rendered and the soundfont loaded {expected} times:\n{played.stderr}")
    plays = stretches(samples)
    if len(plays) != 2:
        fail(f"{len(plays)} stretches of sound heard, not two: {[f'{len(p) / RATE:.2f} s' for p in plays]}")
    for heard in plays:
        seconds = len(heard) / RATE
        peak = max(max(abs(left), abs(right)) for left, right in heard)
        print(f"heard {seconds:.2f} s of sound (the tune lasts {tune_seconds:.2f} s), peak {peak} of 32767")
        if not tune_seconds - 0.5 <= seconds <= tune_seconds + RING_OUT_SECONDS:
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


if __name__ == "__main__":
    sys.exit(main())
