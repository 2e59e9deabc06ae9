"""Faults of the machine around the real binary: no Chinese font, no soundfont,
no audio device, a broken synthesizer library, no sound module, no mail
handler, no Qt translations, a broken lunar-date library, a sound server that
dies mid-tune. Each time the program says so in one line on standard error and
otherwise works in full. A frozen sound server must not keep the program from
ending.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "..", "e2e"), os.path.join(HERE, "..", "..", "support")]
import harness as h  # noqa: E402
from soundserver import SoundServer  # noqa: E402
from test_game import START_TITLE, box_named, menu_height  # noqa: E402

SKIPPED = 77
MONTHS = ["一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"]

# What the player searches, with the data folders pinned below to these.
DATA_DIRS = ["/usr/local/share", "/usr/share"]
SOUNDFONT_DIRS = ["sounds", "soundfonts"]


class FaultyApp(h.App):
    """The program started under a command prefix and with an environment of
    our own making, some variables removed."""

    def __init__(self, prefix=(), env=None, unset=(), binary=None):
        if not h.BINARY:
            h.fail("XHD_BINARY is not set")
        full_env = {k: v for k, v in os.environ.items() if k not in unset and k != "QT_QPA_PLATFORM"}
        full_env.update(env or {})
        self.proc = subprocess.Popen([*prefix, binary or h.BINARY], env=full_env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)


def lines_with(text, needle):
    return [line for line in text.splitlines() if needle in line]


def says_once(stderr, line):
    found = lines_with(stderr, line)
    h.check(len(found) == 1, f"expected one line with {line!r} on standard error, got {len(found)}:\n{stderr}")
    print("said:", found[0])


def play_a_round(app, main):
    """Start, re-select, start again: three tunes, two boxes; each click only
    lands if the game answered the one before."""
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    for _ in range(2):
        main.click(326 + 62, top + 37 + 12)            # 按钮1: 开始游戏
        box = box_named(app, START_TITLE)
        box.key("Return")
        h.wait_until(lambda: not box.viewable(), 3, what="the instructions to close")
        main.click(8 + 40, top + 8 + 12)               # 按钮2: 重选精灵


def ends_with_esc(app, main):
    main.key("Escape")
    h.check(app.wait_exit() == 0, "Esc must end the program with status 0")
    return app.proc.stderr.read()


def silent_round(app, line, never=None):
    """A round of the game, then Esc: the sound fault said once in `line`, and
    nothing said with `never`, a step the player must not have got to."""
    def scenario():
        main = app.main_window()
        app.dismiss_splash()
        play_a_round(app, main)
        stderr = ends_with_esc(app, main)
        says_once(stderr, line)
        if never:
            h.check(not lines_with(stderr, never), f"nothing about {never!r} was to be said:\n{stderr}")
    return scenario


def no_chinese_font(scratch):
    conf = os.path.join(scratch, "fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n'
                % os.path.join(scratch, "fontcache"))
    app = FaultyApp(env={"FONTCONFIG_FILE": conf})

    def scenario():
        main = app.main_window()
        app.dismiss_splash()
        play_a_round(app, main)
        says_once(ends_with_esc(app, main), "xhd.app: no font with Chinese characters is installed")
    return app, scenario


def no_soundfont(scratch):
    # A tmpfs over every folder the player looks in, in a mount namespace of
    # the program's own; unprivileged runs map themselves to root for that.
    hidden = [os.path.join(d, s) for d in DATA_DIRS for s in SOUNDFONT_DIRS
              if os.path.isdir(os.path.join(d, s))]
    mounts = " && ".join(f"mount -t tmpfs none '{d}'" for d in hidden) or "true"
    prefix = None
    for flags in (["--mount"], ["--mount", "--map-root-user"]):
        probe = subprocess.run(["unshare", *flags, "sh", "-c", mounts], capture_output=True)
        if probe.returncode == 0:
            prefix = ["unshare", *flags, "sh", "-c", mounts + ' && exec "$0"']
            break
    if prefix is None:
        print("unshare with a mount namespace is not permitted here")
        sys.exit(SKIPPED)
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    app = FaultyApp(prefix, env={"XDG_DATA_HOME": home, "XDG_DATA_DIRS": ":".join(DATA_DIRS)})
    # Without a soundfont no audio device is opened.
    return app, silent_round(app, "xhd.sound: no General MIDI soundfont found", never="no audio device")


def no_audio_device(scratch):
    # Neither PulseAudio nor ALSA has a device to offer, even where the
    # machine has sound.
    alsa = os.path.join(scratch, "asound.conf")
    pulse = os.path.join(scratch, "client.conf")
    open(alsa, "w").close()
    with open(pulse, "w") as f:
        f.write("autospawn = no\n")
    app = FaultyApp(env={"ALSA_CONFIG_PATH": alsa, "PULSE_CLIENTCONFIG": pulse,
                         "PULSE_SERVER": "unix:" + os.path.join(scratch, "no-pulse")})
    return app, silent_round(app, "xhd.sound: no audio device")


def sound_server(scratch):
    """A sound server of the scenario's own; the test is skipped without pulseaudio."""
    if not shutil.which("pulseaudio"):
        print("needs pulseaudio")
        sys.exit(SKIPPED)
    return SoundServer(os.path.join(scratch, "runtime"))


def stopping(server, scenario):
    def run():
        try:
            scenario()
        finally:
            server.stop()
    return run


def broken_synth_library(scratch):
    # A FluidSynth library of the wrong kind found first, one without the
    # functions the player calls: the program opens it only for the first
    # tune, and must then stay silent rather than fail.
    libs = os.path.join(scratch, "lib")
    os.makedirs(libs)
    source = os.path.join(scratch, "empty.c")
    with open(source, "w") as f:
        f.write("int xhd_not_a_synth = 1;\n")
    for name in ("libfluidsynth.so.3", "libfluidsynth.so"):
        subprocess.run(["cc", "-shared", "-fPIC", "-o", os.path.join(libs, name), source], check=True)
    # An audio output to play to: where there is clearly none, the module is
    # not even loaded.
    server = sound_server(scratch)
    app = FaultyApp(env={"LD_LIBRARY_PATH": libs, "PULSE_SERVER": server.env["PULSE_SERVER"]})
    # Without the library no soundfont is loaded.
    return app, stopping(server, silent_round(app, "xhd.sound: FluidSynth could not be opened", never="soundfont"))


def no_sound_module(scratch):
    # The program alone, copied to a folder with no sound module beside it.
    folder = os.path.join(scratch, "bin")
    os.makedirs(folder)
    server = sound_server(scratch)
    app = FaultyApp(binary=shutil.copy(h.BINARY, folder), env={"PULSE_SERVER": server.env["PULSE_SERVER"]})
    return app, stopping(server, silent_round(app, "xhd.sound: the sound module could not be opened",
                                              never="soundfont"))


def frozen_sound_server(scratch):
    # A sound server stopped, not gone: it takes connections and never
    # answers, so the player's thread waits in libpulse. Closing the window
    # must still end the program at once.
    server = sound_server(scratch)
    server.freeze()
    app = FaultyApp(env={"PULSE_SERVER": server.env["PULSE_SERVER"]})

    def scenario():
        try:
            main = app.main_window()  # its tune asked for as it was built
            app.dismiss_splash()
            main.key("Escape")
            asked = time.monotonic()
            try:
                status = app.proc.wait(5)
            except subprocess.TimeoutExpired:
                status = None
            took = time.monotonic() - asked
            h.check(status is not None and took <= 1.0,
                    f"the program took {took:.1f} s to end after Esc with the sound server frozen")
            h.check(status == 0, f"the program ended with status {status}")
            print(f"ended {took:.2f} s after Esc")
        finally:
            server.stop()
    return app, scenario


def lost_sound_server(scratch):
    # The sound server dies while the main window's tune plays: one line on
    # standard error, silence, and the game goes on.
    server = sound_server(scratch)
    app = FaultyApp(env={"PULSE_SERVER": server.env["PULSE_SERVER"]})

    def scenario():
        try:
            main = app.main_window()
            h.wait_until(server.has_stream, 10, what="the tune to reach the sound server")
            server.kill()
            app.dismiss_splash()
            play_a_round(app, main)
            says_once(ends_with_esc(app, main), "xhd.sound: the audio output was lost in the middle of a tune")
        finally:
            server.stop()
    return app, scenario


def no_mail_handler(scratch):
    # Nothing on the search path to hand a mailto link to, and no desktop or
    # browser named in the environment.
    empty = os.path.join(scratch, "bin")
    os.makedirs(empty)
    app = FaultyApp(env={"PATH": empty},
                    unset=("BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                           "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"))

    def scenario():
        splash = app.window_sized(427, 327)
        splash.click(176 + 56, 208 + 8)                # 超级链接框1, the author's address
        # The person is told in a box, which shows the address to copy.
        box = app.window_named("与我联系", timeout=5)
        h.check(app.proc.poll() is None, "the program ended when the link found no mail handler")
        box.key("Return")
        h.wait_until(lambda: not box.viewable(), 3, what="the box to close")
        if splash.viewable():
            splash.key("Escape")
            h.wait_until(lambda: not splash.viewable(), 3, what="Esc to close the about window")
        main = app.main_window()
        play_a_round(app, main)
        ends_with_esc(app, main)
    return app, scenario


def no_qt_translations(scratch):
    # Qt's translations folder holds nothing: a copy of the program with a
    # qt.conf beside it that says so (Qt reads one from the program's own
    # folder) and keeps the plugins where they are. A system in English.
    plugins = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_PLUGINS"], capture_output=True, text=True,
                             check=True).stdout.strip()
    empty = os.path.join(scratch, "translations")
    os.makedirs(empty)
    binary = os.path.join(scratch, "xihadou")
    shutil.copy2(h.BINARY, binary)
    with open(os.path.join(scratch, "qt.conf"), "w") as f:
        f.write(f"[Paths]\nPlugins = {plugins}\nTranslations = {empty}\n")
    app = FaultyApp(env={"LANG": "C.UTF-8"}, unset=("LANGUAGE", "LC_ALL", "LC_MESSAGES"), binary=binary)

    def scenario():
        main = app.main_window()
        app.dismiss_splash()
        play_a_round(app, main)
        h.choose(main, *h.MENU_CALENDAR)
        calendar = app.window_named("万年历")
        calendar.key("Escape")
        h.wait_until(lambda: not calendar.viewable(), 3, what="Esc to close the calendar")
        says_once(ends_with_esc(app, main), "xhd.locale: Qt's Chinese translations (qtbase_zh_CN.qm)")
    return app, scenario


def broken_lunar_library(scratch):
    # A lunar-date library of the wrong kind found first: the calendar still
    # opens and works, and its lunar line says, in Chinese, that no lunar
    # date is available (not that the date is out of range).
    from a11y import Accessibility, require
    require()
    libs = os.path.join(scratch, "lib")
    os.makedirs(libs)
    source = os.path.join(scratch, "empty.c")
    with open(source, "w") as f:
        f.write("int xhd_not_a_lunar_date = 1;\n")
    subprocess.run(["cc", "-shared", "-fPIC", "-o", os.path.join(libs, "liblunar-date-3.0.so.1"), source],
                   check=True)
    a11y = Accessibility()
    app = FaultyApp(env=dict(a11y.env(), LD_LIBRARY_PATH=libs))

    def scenario():
        try:
            main = app.main_window()
            app.dismiss_splash()
            h.wait_until(main.maximised, 5, what="maximised")
            h.choose(main, *h.MENU_CALENDAR)
            calendar = app.window_named("万年历")
            window = a11y.window("万年历")
            line = next(name for role, name, _ in a11y.walk(window) if role == "combo box")
            print("lunar line:", line)
            h.check(line.startswith("农历日期：") and line.endswith("日（农历日期不可用）"),
                    f"the lunar line reads {line!r}")
            # The month calendar still turns its pages.
            month = a11y.find(window, "button menu", MONTHS[datetime.date.today().month - 1])
            a11y.click(a11y.find(window, "push button", "下个月"))
            h.wait_until(lambda: a11y.describe(month)[1] == MONTHS[datetime.date.today().month % 12], 3,
                         what="the calendar to show the next month")
            calendar.key("Escape")
            h.wait_until(lambda: not calendar.viewable(), 3, what="Esc to close the calendar")
            says_once(ends_with_esc(app, main), "the lunar-date library cannot be loaded")
        finally:
            a11y.close()
    return app, scenario


SCENARIOS = {f.__name__: f for f in (no_chinese_font, no_soundfont, no_audio_device, broken_synth_library,
                                      no_sound_module, frozen_sound_server, lost_sound_server, no_mail_handler,
                                      no_qt_translations, broken_lunar_library)}


def run(name):
    with tempfile.TemporaryDirectory() as scratch:
        app, scenario = SCENARIOS[name](scratch)
        h.drive(app, scenario)


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(SKIPPED)
    for name in (sys.argv[1:] or SCENARIOS):
        print(name)
        run(name)
