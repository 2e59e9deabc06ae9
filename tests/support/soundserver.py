"""A PulseAudio server of a test's own, with a null sink as its default, in a
runtime folder the test owns, so that it stays apart from any desktop session
(and root may run it).

Run as a program it serves a test in another language:
    soundserver.py RUNTIME
prints the server's address and process id on one line, and stops the server
once its standard input closes."""
import os
import signal
import subprocess
import sys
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

    def kill(self):
        """Gone at once, as in a crash."""
        os.kill(self.pid, signal.SIGKILL)

    def has_stream(self):
        """True while a program plays to it."""
        listed = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=self.env, capture_output=True,
                                text=True)
        return listed.returncode == 0 and bool(listed.stdout.strip())

    def stop(self):
        """Ends the server and waits until it has gone: it is daemonised, not
        our child, and its folder may only be removed after it."""
        try:
            os.kill(self.pid, signal.SIGCONT)
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            return  # a test killed it
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                with open(f"/proc/{self.pid}/stat") as f:
                    if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                        return  # gone, but for its parent to reap it
            except FileNotFoundError:
                return
            time.sleep(0.05)


if __name__ == "__main__":
    server = SoundServer(sys.argv[1])
    try:
        print(server.env["PULSE_SERVER"], server.pid, flush=True)
        sys.stdin.read()
    finally:
        server.stop()
