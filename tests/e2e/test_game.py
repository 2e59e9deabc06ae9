"""The prank game under real pointer movement and real modifier keys."""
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
        time.sleep(0.03)


def box_named(app, title, timeout=5):
    return app.window_named(title, timeout)


def find_box(app, title):
    for w in app.windows():
        if w.name() == title:
            return w
    return None


def dismiss_boxes(app, *titles):
    for w in app.windows():
        if w.name() in titles:
            w.key("Return")
            h.wait_until(lambda: not w.viewable(), 3, what=f"the box {w.name()!r} to close")


def sprites(app):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    cx, cy, cw, ch = main.client()
    _, _, fw, fh = main.frame()

    main.click(111 + 8, top + 8 + 12)                  # 选择框1 shows 图片框1
    home = (104, top + 72, 80, 80)
    time.sleep(0.5)
    h.move_to(cx + 600, cy + top + 400)
    baseline = h.Shot(main)

    # Onto the sprite: it must jump away before it can be clicked.
    glide_to(cx + 104 + 40, cy + top + 72 + 40)
    time.sleep(0.4)
    moved = changed_box(baseline, h.Shot(main), ignore=home)
    h.check(moved is not None, "the sprite did not jump when the pointer moved onto it")
    left, upper = moved[0], moved[1] - top
    h.check(0 <= left <= fw - 120 + 8 and 0 <= upper <= fh - 80 + 8,
            f"the sprite landed at {left},{upper}, outside the bounds of a {fw}x{fh} window")

    # With Ctrl alone held it stands still and can be caught.
    h.move_to(cx + 5, cy + ch - 5)
    sprite_area = (moved[0] - 8, moved[1] - 8, moved[2] + 16, moved[3] + 16)
    # Only once the window has settled around the animating sprite.
    still = h.Shot(main)
    for _ in range(10):
        time.sleep(0.3)
        again = h.Shot(main)
        if changed_box(still, again, ignore=sprite_area) is None:
            break
        still = again
    target = (cx + moved[0] + moved[2] // 2, cy + moved[1] + moved[3] // 2)
    h.run("xdotool", "keydown", "ctrl")
    # xdotool only sends the key; give the server time to take it before the
    # motion, which another connection sends.
    time.sleep(0.15)
    try:
        glide_to(*target)
        time.sleep(0.4)
        after = changed_box(still, h.Shot(main), ignore=sprite_area)
        h.check(after is None, f"with Ctrl held the sprite moved anyway: {after}")
        h.run("xdotool", "click", "1")
        box = box_named(app, CATCH_TITLE)
    finally:
        h.run("xdotool", "keyup", "ctrl")
    box.key("Return")
    h.wait_until(lambda: not box.viewable(), 3, what="the catch box to close")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


def help_button(app):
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
    deadline = started + 3 * OFFER_SECONDS
    offer = None
    taunts = 0
    while time.monotonic() < deadline and offer is None:
        for w in app.windows():
            name = w.name()
            if name == OFFER_TITLE:
                offer = w
            elif name == TAUNT_TITLE:
                taunts += 1
                w.key("Return")
        time.sleep(0.2)
    came = time.monotonic() - started
    h.check(offer is not None, f"no help offer within {3 * OFFER_SECONDS:.0f} s of the start")
    h.check(came >= 0.9 * OFFER_SECONDS,
            f"the help offer came {came:.1f} s after the start, before the 380 s timer's {OFFER_SECONDS:.0f} s")
    h.check(taunts >= 3, f"only {taunts} taunts before the help offer")
    # A taunt that came meanwhile is modal above the offer: it goes first.
    def offer_closed():
        dismiss_boxes(app, TAUNT_TITLE)
        if offer.viewable():
            offer.key("Return")
            time.sleep(0.2)
        return not offer.viewable()
    h.wait_until(offer_closed, 10, what="the offer box to close")

    # 按钮3 now stands at 3,37; with Alt alone held it does not run away.
    # The sped-up taunts and real hints may put a box in the way of the click
    # (a box is modal); then it is dismissed and the catch tried again.
    hint = None
    for _ in range(5):
        dismiss_boxes(app, TAUNT_TITLE, *REAL_HINT_TITLES)
        h.run("xdotool", "keydown", "alt")
        try:
            h.move_to(cx + 200, cy + top + 200)
            glide_to(cx + 3 + 152, cy + top + 37 + 12)
            time.sleep(0.3)
            h.run("xdotool", "click", "1")
            try:
                hint = h.wait_until(lambda: find_box(app, HINT_TITLE), 2, what="the hint box")
            except AssertionError:
                hint = None
        finally:
            h.run("xdotool", "keyup", "alt")
        if hint:
            break
    h.check(hint is not None, "clicking the help button with Alt held gave no hint")
    hint.key("Return")
    h.wait_until(lambda: not hint.viewable(), 3, what="the hint box to close")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")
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
