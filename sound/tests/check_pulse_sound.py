"""A tune through a real PulseAudio server of the test's own, recorded off its
null sink: it sounds, for as long as the tune lasts and no longer than its
ring-out, and the player closes the device afterwards.

Usage: check_pulse_sound.py TUNEPLAYER_PROBE
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
RATE = 44100
SOUNDFONTS = ["/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
              "/usr/share/sounds/sf2/FluidR3_GM.sf2"]
# MainWindowMusic: 3810 ticks at 120 a quarter, 461538 microseconds a quarter.
TUNE_SECONDS = 3810 * 461538 / 120 / 1e6
RING_OUT_SECONDS = 6.0
LOUD = 100  # of 32767: above any dither or rounding


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def start_server(runtime):
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    subprocess.run(["pulseaudio", "-D", "-n", "--exit-idle-time=-1", "--use-pid-file=yes",
                    "--log-target=file:" + os.path.join(runtime, "pulse.log"),
                    "--load=module-native-protocol-unix auth-anonymous=1",
                    "--load=module-null-sink sink_name=xhd_null"], env=env, check=True)
    socket = os.path.join(runtime, "pulse", "native")
    for _ in range(100):
        if os.path.exists(socket):
            break
        time.sleep(0.05)
    else:
        fail("the sound server did not come up")
    env["PULSE_SERVER"] = "unix:" + socket
    subprocess.run(["pactl", "set-default-sink", "xhd_null"], env=env, check=True)
    with open(os.path.join(runtime, "pulse", "pid")) as f:
        return env, int(f.read())


def main():
    probe = sys.argv[1]
    fonts = [f for f in SOUNDFONTS if os.path.exists(f)]
    if not fonts or not shutil.which("pulseaudio") or not shutil.which("parec"):
        print("needs a General MIDI soundfont, pulseaudio and parec")
        return SKIPPED
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        env, server = start_server(runtime)
        try:
            raw = os.path.join(runtime, "heard.raw")
            with open(raw, "wb") as out:
                recorder = subprocess.Popen(["parec", "-d", "xhd_null.monitor", "--format=s16le",
                                             "--channels=2", f"--rate={RATE}", "--raw", "--latency-msec=50"],
                                            stdout=out, env=env)
            time.sleep(0.5)
            played = subprocess.run([probe, ",".join(fonts), "pulseaudio", "whole"], env=env,
                                    capture_output=True, text=True, timeout=120)
            recorder.terminate()
            recorder.wait()
            if played.returncode != 3:
                fail(f"the player found no sound (status {played.returncode}):\n{played.stderr}")
            samples = array.array("h")
            with open(raw, "rb") as f:
                data = f.read()
            samples.frombytes(data[:len(data) - len(data) % 4])
        finally:
            os.kill(server, 15)
    loud = [i for i, s in enumerate(samples) if abs(s) > LOUD]
    if not loud:
        fail(f"nothing was heard in {len(samples) / 2 / RATE:.1f} s of recording")
    heard = (loud[-1] - loud[0]) / 2 / RATE
    peak = max(abs(s) for s in samples)
    print(f"heard {heard:.2f} s of sound (the tune lasts {TUNE_SECONDS:.2f} s), peak {peak} of 32767")
    if not TUNE_SECONDS - 0.5 <= heard <= TUNE_SECONDS + RING_OUT_SECONDS:
        fail(f"{heard:.2f} s of sound, for a tune of {TUNE_SECONDS:.2f} s")
    if peak >= 32767:
        fail("the sound clips")
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
