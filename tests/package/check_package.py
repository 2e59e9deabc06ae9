"""Builds the Debian package the way Debian does, from a copy of the tracked
files of the tree (dpkg-buildpackage -us -uc -b), has lintian judge it (any
error or warning fails), installs it with apt-get, starts the installed
/usr/games/xihadou from / on the test's X server and checks that it finds
what it needs at run time (a tune heard on a null sink of the test's own,
Qt's Chinese translation on a box's button and a lunar date in the calendar,
both read through the accessibility bus), then purges it and checks that no
file of it is left.

The program's tests run on the tree's own build; the package is built with
nocheck, which leaves them and the benchmarks out.

    check_package.py SOURCE-DIR
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "support")]
import harness as h  # noqa: E402
from desktopmatch import matches_its_launcher  # noqa: E402
from soundserver import SoundServer  # noqa: E402
from a11y import Accessibility, require  # noqa: E402
from test_chinese import start_box_says_ok_in_chinese  # noqa: E402
from test_game import menu_height  # noqa: E402

SKIPPED = 77
PACKAGE = "xihadou"
PROGRAM = "/usr/games/xihadou"
DESKTOP = "/usr/share/applications/org.example.Xihadou.desktop"
RATE = 44100
LOUD = 100  # of 32767
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]
# The lunar box as a screen reader reads it ("农历日期：丙午年（马年）冬月初六"); without
# the library the calendar shows the Gregorian date instead.
LUNAR = re.compile(r"^农历日期：[甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥]年（.年）闰?[正二三四五六七八九十冬腊]+月(?:[初十廿][一二三四五六七八九十]|二十|三十)$")
# Lines the program writes when it misses something it opens at run time.
COMPLAINTS = ("xhd.sound", "xhd.locale", "lunar-date library", "no font with Chinese characters")


def step(title):
    print(f"\n== {title}", flush=True)


def copy_tracked(source, into):
    """The tracked files as they are in the working tree: no build folder,
    nothing a developer has lying around."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True, check=True).stdout
    for name in filter(None, listed.decode().split("\0")):
        src = os.path.join(source, name)
        if not os.path.isfile(src):
            continue  # deleted but not yet committed
        dst = os.path.join(into, name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst)


def build(source, scratch):
    tree = os.path.join(scratch, f"{PACKAGE}-src")
    copy_tracked(source, tree)
    env = dict(os.environ, DEB_BUILD_OPTIONS=f"nocheck parallel={os.cpu_count() or 1}")
    started = time.monotonic()
    with open(os.path.join(scratch, "build.log"), "w+") as log:
        done = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b", "-Pnocheck"], cwd=tree, env=env,
                              stdout=log, stderr=subprocess.STDOUT)
        log.seek(0)
        text = log.read()
    print(f"dpkg-buildpackage: status {done.returncode} after {time.monotonic() - started:.0f} s")
    if done.returncode != 0:
        print(text[-6000:])
        h.fail("dpkg-buildpackage failed")
    for flag in ("-D_FORTIFY_SOURCE=2", "-Wl,-z,now", "-fstack-protector-strong"):
        h.check(flag in text, f"the build did not use the distribution's {flag}")
    debs = sorted(glob.glob(os.path.join(scratch, "*.deb")))
    print("built:", *(os.path.basename(d) for d in debs))
    main = [d for d in debs if os.path.basename(d).startswith(f"{PACKAGE}_")]
    h.check(len(main) == 1, f"one {PACKAGE} package expected: {debs}")
    h.check(any("-dbgsym_" in d for d in debs), f"no -dbgsym package beside it: {debs}")
    changes = glob.glob(os.path.join(scratch, "*.changes"))
    h.check(len(changes) == 1, f"one .changes file expected: {changes}")
    return main[0], changes[0]


def lintian(changes):
    out = subprocess.run(["lintian", "--pedantic", "--display-info", "--tag-display-limit", "0",
                          "--fail-on", "error,warning", changes], capture_output=True, text=True)
    print(out.stdout.strip() or "(lintian said nothing)")
    if out.stderr.strip():
        print(out.stderr.strip())
    h.check(out.returncode == 0, "lintian found errors or warnings")
    tags = [line for line in out.stdout.splitlines() if re.match(r"^[EW]: ", line)]
    h.check(not tags, f"lintian errors or warnings: {tags}")


def describe(deb):
    print(subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout)
    fields = subprocess.run(["dpkg-deb", "-f", deb, "Depends", "Recommends", "Installed-Size"],
                            capture_output=True, text=True, check=True).stdout
    print(fields.strip())
    print(f"package size: {os.path.getsize(deb)} bytes")


def installed():
    out = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return out.returncode == 0 and "installed" in out.stdout.split()[-1:]


def recorded_sound(raw):
    import array
    samples = array.array("h")
    with open(raw, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) - len(data) % 4])
    loud = [i for i, s in enumerate(samples) if abs(s) > LOUD]
    return (loud[-1] - loud[0]) / 2 / RATE if loud else 0.0


class InstalledApp(h.App):
    """The installed program, started from the root folder."""

    def __init__(self, env):
        self.proc = subprocess.Popen([PROGRAM], cwd="/", env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)


def a_round(app, a11y):
    main = app.main_window()
    matches_its_launcher(main, DESKTOP)
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    main.click(111 + 8, top + 8 + 12)                      # 选择框1
    # 开始游戏 starts StartTune; the box's button reads Qt's own translation.
    start_box_says_ok_in_chinese(app, a11y, main, top)
    time.sleep(2)
    main.click(8 + 40, top + 8 + 12)                       # 按钮2: 重选精灵
    h.choose(main, *h.MENU_CALENDAR)                       # the calendar opens the lunar-date library
    calendar = app.window_named("万年历")
    texts = a11y.texts(a11y.window("万年历"), skip=("list item", "table", "table cell"))
    lunar = [name for role, name in texts if role == "combo box"]
    print("the calendar's lunar line:", lunar)
    h.check(len(lunar) == 1 and LUNAR.match(lunar[0]), f"no lunar date in the calendar: {lunar}")
    calendar.key("Escape")
    h.wait_until(lambda: not calendar.viewable(), 3, what="the calendar to close")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "Esc must end the program with status 0")


def run_installed(scratch):
    runtime = os.path.join(scratch, "runtime")
    server = SoundServer(runtime)
    raw = os.path.join(scratch, "heard.raw")
    recorder = None
    a11y = None
    try:
        with open(raw, "wb") as out:
            recorder = subprocess.Popen(["parec", "-d", "xhd_null.monitor", "--format=s16le", "--channels=2",
                                         f"--rate={RATE}", "--raw", "--latency-msec=50"], stdout=out,
                                        env=server.env)
        time.sleep(0.5)
        a11y = Accessibility()
        env = {k: v for k, v in server.env.items() if k != "QT_QPA_PLATFORM"}
        env.update(a11y.env())
        app = InstalledApp(env)
        h.drive(app, lambda: a_round(app, a11y))
    finally:
        if recorder:
            recorder.terminate()
            recorder.wait()
        if a11y:
            a11y.close()
        server.stop()
    stderr = app.proc.stderr.read()
    print("standard error:", stderr.strip() or "(nothing)")
    said = [line for line in stderr.splitlines() if any(c in line for c in COMPLAINTS)]
    h.check(not said, f"the installed program misses something: {said}")
    heard = recorded_sound(raw)
    print(f"heard {heard:.1f} s of sound on the null sink")
    h.check(heard > 1.0, "no tune was heard: the sound module or the soundfont was not found")


def left_behind(files):
    return [f for f in files if os.path.lexists(f) and not os.path.isdir(f)]


def main(source):
    if os.geteuid() != 0:
        print("skipped: installing a package needs root")
        return SKIPPED
    if not h.have_display():
        print("skipped: no X server for the installed program")
        return SKIPPED
    for tool in ("dpkg-buildpackage", "dh", "lintian", "git"):
        if not shutil.which(tool):
            h.fail(f"{tool} is not installed (scripts/packages-test.txt)")
    require()
    if installed():
        h.fail(f"{PACKAGE} is installed already; this check installs and purges it itself")
    with tempfile.TemporaryDirectory() as scratch:
        step("dpkg-buildpackage -us -uc -b, from a copy of the tracked files")
        deb, changes = build(source, scratch)
        step("lintian")
        lintian(changes)
        step("the package")
        describe(deb)
        step("apt-get install")
        subprocess.run([*APT, "install", "--no-install-recommends", os.path.abspath(deb)],
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), check=True)
        files = []
        try:
            files = subprocess.run(["dpkg-query", "-L", PACKAGE], capture_output=True, text=True,
                                   check=True).stdout.split("\n")
            files = [f for f in files if f]
            step(f"{PROGRAM} from /")
            run_installed(scratch)
        finally:
            step("apt-get purge")
            subprocess.run([*APT, "purge", PACKAGE], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                           check=True)
        h.check(not installed(), f"{PACKAGE} is still installed")
        left = left_behind(files)
        own_folders = [d for d in files if os.path.isdir(d) and PACKAGE in os.path.basename(d)]
        print(f"{len(files)} paths were installed; left behind: {left + own_folders or 'none'}")
        h.check(not left and not own_folders, f"left behind after the purge: {left + own_folders}")
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
