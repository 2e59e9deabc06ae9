"""What a test starts ends with it: however the test's own process ends
(a failure, ctest's timeout, a kill), no X server, compositor, bus or
program it started is left behind. A nested compositor that loses its X
server has been seen spinning on a whole core for good.

keep() marks everything the test starts from then on with a token in its
environment, which children and their children inherit (Xwayland, a bus a
compositor starts, the program), and starts a keeper outside the test's
process tree, so that a kill of the whole tree misses it. When the test's
process ends, by any means, the keeper's pipe closes and it ends every
process that carries the token."""
import os
import signal
import subprocess
import sys
import time
import uuid

TOKEN = "XHD_TEST_KEEPER"


def marked(token):
    """Pids of the processes whose environment carries the token."""
    needle = f"{TOKEN}={token}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


def sweep(token, grace=3.0):
    """Ends the marked processes, politely first."""
    for number in (signal.SIGTERM, signal.SIGKILL):
        for pid in marked(token):
            try:
                os.kill(pid, number)
            except OSError:
                pass
        deadline = time.monotonic() + grace
        while marked(token) and time.monotonic() < deadline:
            time.sleep(0.1)
    return marked(token)


def watch(token):
    """The keeper: waits for its standard input to close, then sweeps."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    while os.read(0, 64):
        pass
    left = sweep(token)
    if left:
        print(f"lifetime keeper: could not end {left}", file=sys.stderr)


_kept = None


def keep():
    """Starts the keeper for this test's process; once per process."""
    global _kept
    if _kept:
        return _kept
    token = uuid.uuid4().hex
    read_end, write_end = os.pipe()
    # setsid --fork: the keeper is no child of the test, so a kill of the
    # test's process tree leaves it to do its work.
    subprocess.run(["setsid", "--fork", sys.executable, os.path.abspath(__file__), "--watch", token],
                   stdin=read_end, stdout=subprocess.DEVNULL, check=True)
    os.close(read_end)
    # Not inherited (os.pipe): only this process holds the keeper's pipe.
    _kept = (token, write_end)
    os.environ[TOKEN] = token
    end_on_signals()
    return _kept


def end_on_signals():
    """SIGTERM and SIGHUP end the test as an exception does, so that every
    finally runs and stops what the test started in good order."""
    def end(number, _frame):
        signal.signal(number, signal.SIG_DFL)
        print(f"ended by signal {number}", file=sys.stderr)
        sys.exit(128 + number)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, end)


def stop_group(process, grace=5):
    """Ends a process started as the leader of a group of its own, and every
    process of that group, politely first."""
    def signal_group(number):
        try:
            os.killpg(process.pid, number)
        except (ProcessLookupError, PermissionError):
            pass
    if process.poll() is None:
        signal_group(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    # What the leader started may outlive it.
    signal_group(signal.SIGKILL)
    if process.poll() is None:
        process.kill()
    process.wait()


if __name__ == "__main__" and sys.argv[1:2] == ["--watch"]:
    watch(sys.argv[2])
