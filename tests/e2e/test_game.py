"""The prank game under real pointer movement and real modifier keys."""
import subprocess
import sys
import time

import harness as h

CATCH_TITLE = "我认输，你成功了！！！"
START_TITLE = "操作说明："
TAUNT_TITLE = "哈哈哈……"
OFFER_TITLE = "领教了吧，嘻嘻……"
HINT_TITLE = "好吧，让我来告诉你吧："
REAL_HINT_TITLES = ("呵呵……", "呵呵")
# The help offer's own 380 s, run 20 times faster by the game's testing switch.
SPEEDUP = 20
OFFER_SECONDS = 380 / SPEEDUP


def menu_height(main):
    """The client area starts below the menu bar: find its first pink row."""
    shot = h.Shot(main)
    for y in range(shot.height):
        if h.near(shot.rgb(470, y), h.PINK, 8):
            return y
    h.fail("no pink client area found")


def changed_box(before, after, ignore=None):
    """Bounding box of the pixels that differ, outside `ignore`."""
    xs, ys = [], []
    for y in range(0, min(before.height, after.height), 2):
        for x in range(0, min(before.width, after.width), 2):
            if ignore and ignore[0] <= x < ignore[0] + ignore[2] and ignore[1] <= y < ignore[1] + ignore[3]:
                continue
            if before.rgb(x, y) != after.rgb(x, y):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs) - min(xs) + 2, max(ys) - min(ys) + 2)


def glide_to(x, y, steps=6):
    """Moves the pointer in small steps, as a hand does, so motion events arrive."""
    px, py = h.pointer()
    for i in range(1, steps + 1):
        h.move_to(px + (x - px) * i / steps, py + (y - py) * i / steps)


def box_named(app, title, timeout=5):
    return app.window_named(title, timeout)


def find_box(app, title):
    for w in app.windows():
        if w.name() == title:
            return w
    return None


def answer_boxes(app, *titles):
    """Answers the game's boxes of these titles until none is left. Each box
    is modal and the sped-up timers may bring one while another is open (or
    while the key is on its way): the key goes to whichever box is active,
    and what is left open is looked at again."""
    def open_boxes():
        return [w for w in app.windows() if w.name() in titles]

    def closed(box):
        try:
            return h.wait_until(lambda: not box.viewable(), 10)
        except AssertionError:
            return False

    def none_left():
        boxes = open_boxes()
        if not boxes:
            return True
        # The window manager activates the newest box of a stack of modal ones.
        h.run("xdotool", "windowactivate", max(boxes, key=lambda w: int(w.wid)).wid, check=False)
        active = next((w for w in boxes if int(w.wid) == h.active_window()), None)
        if active is not None:
            h.run("xdotool", "key", "--clearmodifiers", "Return")
            closed(active)
        return False
    h.wait_until(none_left, 60, step=0.1, what=f"no box of {titles} to be left open")


def sprite_sized(box):
    """A changed box as large as a sprite (80 x 80 at least, less its frame's
    transparent edges), or None: a sliver of an animation frame is no jump."""
    return box if box is not None and box[2] >= 40 and box[3] >= 40 else None


def sprite_at_home(main, home):
    shot = h.Shot(main)
    return shot.count(home, lambda c: not h.near(c, h.PINK, 8)) > 400


def sprites(app):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    cx, cy, cw, ch = main.client()
    _, _, fw, fh = main.frame()

    main.click(111 + 8, top + 8 + 12)                  # 选择框1 shows 图片框1
    home = (104, top + 72, 80, 80)
    h.move_to(cx + 600, cy + top + 400)
    h.wait_until(lambda: sprite_at_home(main, home), 5, what="the first sprite to show at its place")
    baseline = h.Shot(main)

    # Onto the sprite: it must jump away before it can be clicked.
    glide_to(cx + 104 + 40, cy + top + 72 + 40)
    try:
        moved = h.wait_until(lambda: sprite_sized(changed_box(baseline, h.Shot(main), ignore=home)), 3,
                             what="the sprite to show elsewhere")
    except AssertionError:
        h.fail("the sprite did not jump when the pointer moved onto it")
    left, upper = moved[0], moved[1] - top
    h.check(0 <= left <= fw - 120 + 8 and 0 <= upper <= fh - 80 + 8,
            f"the sprite landed at {left},{upper}, outside the bounds of a {fw}x{fh} window")

    # With Ctrl alone held it stands still and can be caught.
    h.move_to(cx + 5, cy + ch - 5)
    # Its frames differ in size: the margin holds the largest.
    sprite_area = (moved[0] - 16, moved[1] - 16, moved[2] + 32, moved[3] + 32)
    # Only once the window has settled around the animating sprite.
    shots = [h.Shot(main)]

    def settled():
        shots.append(h.Shot(main))
        return changed_box(shots[-2], shots[-1], ignore=sprite_area) is None
    h.wait_until(settled, 5, step=0.3, what="the window to settle round the sprite")
    still = shots[-1]
    target = (cx + moved[0] + moved[2] // 2, cy + moved[1] + moved[3] // 2)
    with h.holding("ctrl"):
        glide_to(*target)
        # Nothing may move meanwhile: a sprite that jumped would show by now.
        time.sleep(0.4)
        after = changed_box(still, h.Shot(main), ignore=sprite_area)
        h.check(sprite_sized(after) is None, f"with Ctrl held the sprite moved anyway: {after}")
        h.run("xdotool", "click", "1")
        box = box_named(app, CATCH_TITLE)
    box.key("Return")
    h.wait_until(lambda: not box.viewable(), 3, what="the catch box to close")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


def help_button(app):
    """The game at twenty times its speed: a taunt every 1.5 s, the help offer
    after 19 s, the real hint 3 s after the pointer last moved over the help
    button. Each box is modal and holds the window's input until answered,
    so every step first answers the boxes the game has brought meanwhile and
    then waits for the state the game must reach next."""
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    cx, cy, _, _ = main.client()

    started = time.monotonic()
    main.click(326 + 62, top + 37 + 12)                # 按钮1: 开始游戏
    box_named(app, START_TITLE).key("Return")
    # The help offer comes 380 s after the start; taunts come every 30 s
    # meanwhile (both sped up alike).
    taunts = set()

    def offered():
        boxes = [(w, w.name()) for w in app.windows()]
        taunts.update(w.wid for w, name in boxes if name == TAUNT_TITLE)
        offer = next((w for w, name in boxes if name == OFFER_TITLE), None)
        if offer is None and len(taunts):
            answer_boxes(app, TAUNT_TITLE)
        return offer
    h.wait_until(offered, 3 * OFFER_SECONDS, step=0.2,
                 what=f"the help offer within {3 * OFFER_SECONDS:.0f} s of the start")
    came = time.monotonic() - started
    h.check(came >= 0.9 * OFFER_SECONDS,
            f"the help offer came {came:.1f} s after the start, before the 380 s timer's {OFFER_SECONDS:.0f} s")
    h.check(len(taunts) >= 3, f"only {len(taunts)} taunts before the help offer")
    answer_boxes(app, OFFER_TITLE, TAUNT_TITLE)

    # 按钮3 now stands at 3,37. The pointer moving over it (no key held: it
    # runs away) silences the taunts and offers, and a minute later the real
    # hint parks it at 8,32 (where the pointer must not rest: the button
    # coming under it is a move over it). A box that came just before the
    # move held the window: once it is answered the move is made again.
    over = (cx + 3 + 152, cy + top + 37 + 12)
    away = (cx + 200, cy + top + 200)

    def chase():
        h.move_to(*over)
        h.move_to(*away)

    def real_hint():
        boxes = [w.name() for w in app.windows()]
        if REAL_HINT_TITLES[0] in boxes:
            return True
        if TAUNT_TITLE in boxes or OFFER_TITLE in boxes:
            answer_boxes(app, TAUNT_TITLE, OFFER_TITLE)
            chase()
        return False
    chase()
    h.wait_until(real_hint, 4 * 60 / SPEEDUP, step=0.2, what="the real hint")
    answer_boxes(app, REAL_HINT_TITLES[0])

    # With Alt alone held the parked button stays put under the pointer and
    # takes the click. The real hint's timer runs on while its boxes are
    # open, so a click sent once the last box is gone may meet the next real
    # hint instead. While that box is open the window takes no pointer input,
    # so the pointer rests on the parked button meanwhile (no move over it),
    # and the key that answers the box, a move over the button and the click
    # go out as one burst: they reach the button before any timer can bring
    # another box.
    second = box_named(app, REAL_HINT_TITLES[1])
    h.move_to(cx + 8 + 152, cy + top + 32 + 12)
    second.activate()
    # Space presses the box's focused button whatever the modifiers (Return
    # with Alt held would not).
    h.run("xdotool", "keydown", "alt", "key", "--delay", "0", "space", "mousemove_relative", "--sync", "4", "0",
          "click", "1", "keyup", "alt")
    h.wait_until(lambda: not h.modifiers_down() & h.MODIFIER_MASKS["alt"], 5, what="alt to be let go")
    shown = h.wait_until(lambda: find_box(app, HINT_TITLE) or find_box(app, REAL_HINT_TITLES[0]), 5,
                         what="the hint box")
    h.check(shown.name() == HINT_TITLE, "clicking the help button with Alt held gave no hint")
    answer_boxes(app, HINT_TITLE, *REAL_HINT_TITLES)

    # The real hint goes on every minute until the program ends: a box of it
    # that comes before the Esc takes the Esc, and the next one ends it.
    def ended():
        if app.proc.poll() is None:
            answer_boxes(app, *REAL_HINT_TITLES)
            main.key("Escape")
            try:
                app.proc.wait(2)
            except subprocess.TimeoutExpired:
                pass
        return app.proc.poll() is not None
    h.wait_until(ended, 20, what="Esc to end the program")
    h.check(app.proc.returncode == 0, "exit status")
    h.check(f"game timers run {SPEEDUP} times faster" in app.stderr(),
            "the testing speed-up was not announced on standard error")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    scenarios = {"sprites": (sprites, None),
                 "help": (help_button, {"XHD_TESTING_GAME_SPEEDUP": str(SPEEDUP)})}
    for name in (sys.argv[1:] or scenarios):
        print(name)
        test, env = scenarios[name]
        h.main(test, env)
