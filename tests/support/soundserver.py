"""A PulseAudio server of a test's own, with a null sink as its default, in a
runtime folder the test owns, so that it stays apart from any desktop session
(and root may run it)."""
import os
import signal
import subprocess
import time


class SoundServer:
    def __init__(self, runtime):
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        subprocess.run(["pulseaudio", "-D", "-n", "--exit-idle-time=-1", "--use-pid-file=yes",
                        "--log-target=file:" + os.path.join(runtime, "pulse.log"),
                        "--load=module-native-protocol-unix auth-anonymous=1",
                        "--load=module-null-sink sink_name=xhd_null"], env=self.env, check=True)
        self.socket = os.path.join(runtime, "pulse", "native")
        deadline = time.monotonic() + 5
        while not os.path.exists(self.socket):
            if time.monotonic() > deadline:
                raise RuntimeError("the sound server did not come up")
            time.sleep(0.05)
        self.env["PULSE_SERVER"] = "unix:" + self.socket
        subprocess.run(["pactl", "set-default-sink", "xhd_null"], env=self.env, check=True)
        with open(os.path.join(runtime, "pulse", "pid")) as f:
            self.pid = int(f.read())

    def freeze(self):
        """Stopped, not gone: it takes connections and never answers."""
        os.kill(self.pid, signal.SIGSTOP)

    def stop(self):
        """Ends the server and waits until it has gone: it is daemonised, not
        our child, and its folder may only be removed after it."""
        os.kill(self.pid, signal.SIGCONT)
        os.kill(self.pid, signal.SIGTERM)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                with open(f"/proc/{self.pid}/stat") as f:
                    if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                        return  # gone, but for its parent to reap it
            except FileNotFoundError:
                return
            time.sleep(0.05)
