#!/usr/bin/env python3
"""The browser build, played in headless Chromium as a phone held by a person.

    tests/web/browser_test.py [--web build-web] [--desktop build/gazehub] [--out DIR] [CHECK...]

Serves build-web/ on a free localhost port and drives the page through the DevTools protocol:
the hub's first start, the language and bonus taps by touch, the wallet after a reload, a game
card through the phone-screen choice into the game, the phone's turns moving the game camera,
the browser's back to the hub, every scene loading without a console error, screenshots of the
hub and of a stereo game, and dumps of the same demos matching the desktop build's. Exits 1
naming every check that failed; screenshots and dumps are kept in --out (build-web-test/).
"""
import argparse
import json
import math
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import png  # noqa: E402
import server  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
TODAY = "2026-12-22"
SEED = 1
DT = "0.016666668"  # 1/60 as a float, the desktop run's default step
# Phone screens in CSS pixels (device pixel ratio 2): the hub is held upright, games sideways.
PORTRAIT = (390, 844)
LANDSCAPE = (844, 390)


class Failure(Exception):
    pass


def expect(cond, message):
    if not cond:
        raise Failure(message)


# --- the dump ---------------------------------------------------------------------------------
class Dump:
    def __init__(self, text):
        self.raw = json.loads(text)
        self.objects = {o["path"]: o for o in self.raw["objects"]}

    def __getitem__(self, key):
        return self.raw[key]

    def obj(self, path):
        o = self.objects.get(path)
        if o is None:
            raise Failure(f"the dump has no object {path} (scene {self.raw['scene']})")
        return o

    def shown(self, path):
        o = self.objects.get(path)
        return bool(o and o["activeInHierarchy"])

    def text(self, path):
        return self.obj(path)["components"]["Text"]["text"]

    def pref(self, key):
        e = self.raw["prefs"].get(key)
        return e and e["value"]

    def camera(self):
        cams = [o for o in self.raw["objects"]
                if o["tag"] == "MainCamera" and o["activeInHierarchy"]]
        if not cams:
            raise Failure(f"no active MainCamera in scene {self.raw['scene']}")
        return cams[0]


# --- the page ---------------------------------------------------------------------------------
class Page:
    """One browser with one tab on the served build."""

    def __init__(self, site, out):
        self.site = site
        self.out = out
        self.browser = cdp.Browser()
        for domain in ("Runtime.enable", "Page.enable", "Log.enable"):
            self.browser.send(domain)
        self.nav_mark = 0

    def close(self):
        self.browser.close()

    def phone(self, size, angle=0, scale=2):
        w, h = size
        b = self.browser
        kind = {0: "portraitPrimary", 90: "landscapePrimary", 270: "landscapeSecondary"}[angle]
        b.send("Emulation.setDeviceMetricsOverride", {
            "width": w, "height": h, "deviceScaleFactor": scale, "mobile": True,
            "screenWidth": w, "screenHeight": h,
            "screenOrientation": {"type": kind, "angle": angle}})
        b.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def open(self, query, scene, timeout=90):
        """Navigates to index.html?query and waits for `scene loaded: scene` and a frame."""
        self.nav_mark = len(self.browser.events)
        self.browser.send("Page.navigate", {"url": self.site.url + "index.html?" + query})
        self.wait_scene(scene, timeout)

    def reload(self, scene, timeout=90):
        self.nav_mark = len(self.browser.events)
        self.browser.send("Page.reload")
        self.wait_scene(scene, timeout)

    def wait_scene(self, scene, timeout=90, start=None):
        line = f"scene loaded: {scene}"
        try:
            self.browser.wait_event(
                lambda m, p: m == "Runtime.consoleAPICalled" and any(
                    a.get("value") == line for a in p.get("args", [])),
                timeout, self.nav_mark if start is None else start, what=repr(line))
        except cdp.CdpError as e:
            raise Failure(f"{e}; console: {self.errors() or self.tail()}")
        self.until(lambda: self.js("gazehub.ready && gazehub.scene") == scene, 30,
                   f"a frame of {scene}")

    def js(self, expression):
        return self.browser.evaluate(expression)

    def dump(self):
        text = self.js("gazehub.dump()")
        expect(text, "gazehub.dump() gave nothing")
        return Dump(text)

    def until(self, cond, timeout, what):
        deadline = time.monotonic() + timeout
        while True:
            v = cond()
            if v:
                return v
            if time.monotonic() > deadline:
                raise Failure(f"no {what} within {timeout} s; console: {self.errors() or self.tail()}")
            time.sleep(0.1)

    def until_dump(self, cond, timeout, what):
        last = [None]

        def probe():
            last[0] = self.dump()
            return cond(last[0])
        self.until(probe, timeout, what)
        return last[0]

    def game_time(self):
        return self.dump()["time"]

    def run_for(self, seconds):
        """Waits for seconds of game clock."""
        t0 = self.game_time()
        self.until(lambda: self.game_time() >= t0 + seconds, seconds * 20 + 10,
                   f"{seconds} s of game time")

    def tap(self, path):
        """A real touch on the centre of the control at path, where the page shows it."""
        r = self.js(f"gazehub.rect({json.dumps(path)})")
        expect(r, f"{path} is not laid out on the page (gazehub.rect gave {r})")
        x, y, w, h = r
        vw, vh = self.js("[innerWidth, innerHeight]")
        cx, cy = x + w / 2, y + h / 2
        expect(0 <= cx < vw and 0 <= cy < vh,
               f"{path} is off the screen at ({cx:.0f}, {cy:.0f}) of {vw}x{vh}")
        self.browser.tap(cx, cy)

    def shot(self, name):
        return self.browser.screenshot(os.path.join(self.out, name))

    def console(self):
        return self.browser.console_lines(self.nav_mark)

    def errors(self):
        return [t for level, t in self.console() if level in ("error", "exception")]

    def tail(self, n=6):
        return [t for _, t in self.console()[-n:]]

    def no_errors(self, where):
        errs = self.errors()
        expect(not errs, f"console errors in {where}: " + " | ".join(errs[:5]))


# --- device orientation -----------------------------------------------------------------------
def euler_for(heading, pitch, angle):
    """The deviceorientation (alpha, beta, gamma) of a phone whose screen, turned by angle (the
    screen orientation angle), looks at heading (degrees to the left of north) and pitch (up),
    held level. Sensor frame: x east, y north, z up; Z-X'-Y'' angles."""
    h, p, a = (math.radians(v) for v in (heading, pitch, angle))
    view = (-math.sin(h) * math.cos(p), math.cos(h) * math.cos(p), math.sin(p))
    right = (math.cos(h), math.sin(h), 0.0)
    up = (right[1] * view[2] - right[2] * view[1], right[2] * view[0] - right[0] * view[2],
          right[0] * view[1] - right[1] * view[0])
    xd = tuple(math.cos(a) * r + math.sin(a) * u for r, u in zip(right, up))
    yd = tuple(-math.sin(a) * r + math.cos(a) * u for r, u in zip(right, up))
    zd = tuple(-v for v in view)
    beta = math.degrees(math.asin(max(-1.0, min(1.0, yd[2]))))
    alpha = math.degrees(math.atan2(-yd[0], yd[1]))
    gamma = math.degrees(math.atan2(-xd[2], zd[2]))
    if not -90 <= gamma < 90:  # the other solution keeps gamma in the event's range
        alpha, beta, gamma = alpha + 180, 180 - beta, gamma - 180 if gamma >= 90 else gamma + 180
    wrap = lambda d, lo: (d - lo) % 360 + lo  # noqa: E731
    return wrap(alpha, 0), wrap(beta, -180), gamma


def rotate(q, v):
    x, y, z, w = q
    # v + 2w(q x v) + 2 q x (q x v)
    tx, ty, tz = 2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])
    return (v[0] + w * tx + y * tz - z * ty, v[1] + w * ty + z * tx - x * tz,
            v[2] + w * tz + x * ty - y * tx)


def camera_pose(q):
    """(heading to the left, pitch up, roll) in degrees of an engine rotation (y up, z forward,
    x right, left-handed)."""
    f, r = rotate(q, (0, 0, 1)), rotate(q, (1, 0, 0))
    heading = math.degrees(math.atan2(-f[0], f[2]))
    pitch = math.degrees(math.asin(max(-1.0, min(1.0, f[1]))))
    roll = math.degrees(math.asin(max(-1.0, min(1.0, r[1]))))
    return heading, pitch, roll


def angle_diff(a, b):
    return (a - b + 180) % 360 - 180


# --- the checks -------------------------------------------------------------------------------
LANG = "Canvas/StartPage/Texts/LanguageDialog"
DAILY = "Canvas/DailyBonusDialog/Panel/DailyRow/"
WALLET = "Canvas/HomePage/TopBar/Wallet/GemViewer"
CARD = "Canvas/HomePage/Panels/Games/List/Card1/Play"


def check_hub(ctx):
    """First start by touch (language, continue, the daily bonus), the wallet after a reload,
    then a card, the phone screen, the game turned by the phone, and back to the hub."""
    page = ctx.page()
    page.phone(PORTRAIT)
    page.open(f"today={TODAY}&seed={SEED}", "Home")
    d = page.until_dump(lambda d: d.shown(LANG), 10, "language dialog on the first start")
    expect(d.shown("Canvas/StartPage"), "the first start shows the start page")
    expect(d.pref("First_Open") == 420 and d.pref("G_2_GMS") == 420,
           f"first-start keys not written: {d['prefs']}")
    expect(d.text(WALLET) == "0", f"wallet on a first start reads {d.text(WALLET)!r}")
    page.shot("hub-first-start.png")

    page.tap(LANG + "/Panel/List/Lang3")
    d = page.until_dump(lambda d: d.pref("language_index") == 3, 5, "Japanese chosen by touch")
    expect(d.text("Canvas/StartPage/ButtonContinue/Label") == "続ける",
           f"continue reads {d.text('Canvas/StartPage/ButtonContinue/Label')!r} in Japanese")
    page.tap(LANG + "/Panel/OK")
    page.until_dump(lambda d: not d.shown(LANG), 5, "language dialog closed by its OK")
    page.tap("Canvas/StartPage/ButtonContinue")
    d = page.until_dump(lambda d: d.shown("Canvas/DailyBonusDialog"), 5,
                        "bonus dialog after continue")
    page.shot("hub-bonus.png")
    page.tap(DAILY + "Claim")
    d = page.until_dump(lambda d: d.text(WALLET) == "25", 5, "wallet at 25 after the daily claim")
    expect(d.shown(DAILY + "Collected") and not d.shown(DAILY + "Claim"),
           "the daily row does not show it as collected")

    # A reload is a new start of the program: the store comes back from the browser's storage.
    page.reload("Home")
    d = page.until_dump(lambda d: d.shown("Canvas/StartPage/ButtonContinue"), 5, "start page")
    expect(d.pref("G_2_GMS") == 445, f"stored wallet after a reload: {d.pref('G_2_GMS')}")
    expect(d.pref("language_index") == 3, "the language did not survive the reload")
    expect(not d.shown(LANG), "the language dialog came back after a reload")
    expect(d.text(WALLET) == "25", f"wallet after a reload reads {d.text(WALLET)!r}")
    page.no_errors("the hub")

    page.tap("Canvas/StartPage/ButtonContinue")
    page.until_dump(lambda d: d.shown("Canvas/DailyBonusDialog"), 5, "bonus dialog")
    page.tap("Canvas/DailyBonusDialog/Panel/Close")
    page.until_dump(lambda d: not d.shown("Canvas/DailyBonusDialog"), 5, "bonus dialog closed")
    page.shot("hub-home.png")
    page.tap(CARD)
    page.until_dump(lambda d: d.shown("Canvas/OpenWithDialog"), 5, "open-with dialog")
    mark = len(page.browser.events)
    page.tap("Canvas/OpenWithDialog/Panel/Phone")
    page.wait_scene("1.1", 30, start=mark)
    # The lock is refused headless: the page asks to turn the phone until it is sideways.
    cover = "getComputedStyle(document.getElementById('gz-cover')).display"
    page.until(lambda: page.js(cover) != "none", 5, "the turn-your-phone cover in portrait")
    page.phone(LANDSCAPE, 90)
    page.until(lambda: page.js(cover) == "none", 5, "the cover gone in landscape")
    check_camera_follows_phone(page)
    page.shot("game-1.1.png")
    page.no_errors("game 1.1")

    mark = len(page.browser.events)
    page.js("history.back()")
    page.wait_scene("Home", 30, start=mark)
    d = page.until_dump(lambda d: d.shown("Canvas/HomePage"), 5, "the hub's home page after back")
    expect(d.text(WALLET) == "25", f"wallet back in the hub reads {d.text(WALLET)!r}")
    page.no_errors("the hub after the game")


def check_camera_follows_phone(page):
    """Device orientation overrides for both landscape sides: the camera pitches with the
    phone, stays level, and turns by as much as the phone turns."""
    b = page.browser
    page.run_for(6)  # past the countdown, which re-centres the view
    for angle in (90, 270):
        page.phone(LANDSCAPE, angle)
        poses = [(0, 10), (30, 10), (30, -20)]
        seen = []
        for heading, pitch in poses:
            a, bt, g = euler_for(heading, pitch, angle)
            b.send("DeviceOrientation.setDeviceOrientationOverride",
                   {"alpha": a, "beta": bt, "gamma": g})
            page.run_for(0.5)  # the rig eases toward the phone's attitude
            seen.append(camera_pose(page.dump().camera()["rotation"]))
        where = f"landscape {angle}"
        for (heading, pitch), (h, p, r) in zip(poses, seen):
            expect(abs(p - pitch) < 2, f"{where}: phone pitched {pitch}, camera {p:.1f}")
            expect(abs(r) < 2, f"{where}: camera rolled {r:.1f} with the phone level")
        turned = angle_diff(seen[1][0], seen[0][0])
        expect(abs(turned - 30) < 2, f"{where}: phone turned 30 left, camera {turned:.1f}")
    b.send("DeviceOrientation.clearDeviceOrientationOverride")


def scene_names():
    return sorted(p.stem for p in (ROOT / "assets" / "scenes").glob("*.json"))


def check_scenes(ctx):
    """Every scene file loads in the browser and plays a second without a console error."""
    page = ctx.page()
    page.phone((320, 180), 90, scale=1)  # small: the check is the load, not the drawing
    bad = []
    for name in scene_names():
        try:
            page.open(f"scene={name}&today={TODAY}&seed={SEED}", name)
            page.run_for(1)
            page.no_errors(f"scene {name}")
        except Failure as e:
            bad.append(f"{name}: {e}")
    expect(not bad, "; ".join(bad))


def check_stereo_shot(ctx):
    """A stereo game drawn in WebGL2: two eye views side by side, neither blank."""
    page = ctx.page()
    page.phone(LANDSCAPE, 90)
    page.open(f"scene=1&today={TODAY}&seed={SEED}", "1")
    page.run_for(6)
    path = page.shot("game-1-stereo.png")
    left, right = png.colours(path, 0.05, 0.45), png.colours(path, 0.55, 0.95)
    expect(left > 20 and right > 20, f"a blank eye in {path}: {left} and {right} colours")
    page.no_errors("stereo game 1")


# --- desktop and browser dumps ----------------------------------------------------------------
# The demos compared, and the frame at which each is compared: past the countdown into play,
# where random draws place things: the shooter's spawn points (flat), the runner's lanes (stereo),
# the rhythm boxes' colours, the island butterflies' targets (three draws in one place once).
DEMOS = [("1.1", 1200), ("7", 1200), ("3.1", 900), ("Wenmoor7", 900)]
# Lines that carry the machine's timings.
TIMING = re.compile(r"\b\d+(\.\d+)? ?(ms|s)\b")
# Floats are compared to a tolerance: the two builds run the same IEEE arithmetic, but the
# browser's C library (musl) computes sin, cos, atan2, pow and exp to within an ulp of a
# different result than glibc, and physics and easing carry such differences on.
ABS_TOL, REL_TOL = 2e-3, 1e-3


def compare(a, b, where, out, limit=20):
    if len(out) >= limit:
        return
    if isinstance(a, bool) or isinstance(b, bool) or isinstance(a, str) or isinstance(b, str) \
            or a is None or b is None:
        if a != b:
            out.append(f"{where}: desktop {a!r}, browser {b!r}")
    elif isinstance(a, (int, float)) and isinstance(b, (int, float)):
        if isinstance(a, int) and isinstance(b, int):
            if a != b:
                out.append(f"{where}: desktop {a}, browser {b}")
        elif abs(a - b) > ABS_TOL + REL_TOL * max(abs(a), abs(b)):
            out.append(f"{where}: desktop {a}, browser {b}")
    elif isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            out.append(f"{where}: desktop has {len(a)} entries, browser {len(b)}")
        for i, (x, y) in enumerate(zip(a, b)):
            compare(x, y, f"{where}[{i}]", out, limit)
    elif isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                out.append(f"{where}.{k}: only in the {'browser' if k in b else 'desktop'}")
            else:
                compare(a[k], b[k], f"{where}.{k}", out, limit)
    else:
        out.append(f"{where}: desktop {a!r}, browser {b!r}")


def compare_dumps(desk, web):
    """Differences between two dumps of one demo, with the timing log lines left out."""
    out = []
    for key in ("scene", "frame", "orientation", "openedUrls", "prefs"):
        compare(desk.get(key), web.get(key), key, out)
    compare(desk["time"], web["time"], "time", out)
    log = lambda d: [l for l in d["log"] if not TIMING.search(l)]  # noqa: E731
    compare(log(desk), log(web), "log", out)
    dp = [o["path"] for o in desk["objects"]]
    wp = [o["path"] for o in web["objects"]]
    if dp != wp:
        gone, extra = sorted(set(dp) - set(wp)), sorted(set(wp) - set(dp))
        out.append(f"objects differ: only on the desktop {gone[:5]}, only in the browser "
                   f"{extra[:5]}" if gone or extra else "objects in a different order")
    if dp == wp:
        pairs = zip(desk["objects"], web["objects"])
    else:  # pooled copies share a path: pair only the paths that name one object
        once = {p for p in dp if dp.count(p) == 1 and wp.count(p) == 1}
        web_objs = {o["path"]: o for o in web["objects"] if o["path"] in once}
        pairs = [(o, web_objs[o["path"]]) for o in desk["objects"] if o["path"] in once]
    for a, b in pairs:
        compare(a, b, a["path"], out)
    return out


def check_dumps(ctx):
    """The same demo (seed, day, input) on the desktop and in the browser ends in the same
    state."""
    desktop = ctx.desktop
    expect(desktop and os.access(desktop, os.X_OK),
           f"no desktop build at {desktop} (cmake --build --preset ci)")
    page = ctx.page()
    # The desktop run's 16:9 landscape screen (its cameras' frustums), in few pixels: nothing
    # compared depends on the resolution, and a small canvas draws fast.
    page.phone((320, 180), 90, scale=1)
    bad = []
    for scene, frames in DEMOS:
        demo = ROOT / "assets" / "demo" / f"{scene}.json"
        with tempfile.TemporaryDirectory() as tmp:
            dump_path = os.path.join(tmp, "dump.json")
            run = subprocess.run(
                [desktop, "run", scene, "--seed", str(SEED), "--today", TODAY, "--input",
                 str(demo), "--frames", str(frames), "--dump", dump_path, "--quiet",
                 "--prefs", os.path.join(tmp, "prefs.sqlite")],
                capture_output=True, text=True, timeout=600,
                env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
            if run.returncode != 0:
                bad.append(f"{scene}: the desktop run failed: {run.stderr.strip()[-300:]}")
                continue
            with open(dump_path, encoding="utf-8") as f:
                desk = json.load(f)
        # A fresh store for each demo, as the desktop run's.
        page.browser.send("Storage.clearDataForOrigin",
                          {"origin": page.site.url.rstrip("/"), "storageTypes": "all"})
        ctx.site.extra[f"/demo/{scene}.json"] = demo.read_bytes()
        page.open(f"scene={scene}&today={TODAY}&seed={SEED}&input=demo/{scene}.json"
                  f"&frames={frames}&dt={DT}", scene)
        try:
            page.until(lambda: page.js("gazehub.done"), frames / 10 + 60, f"end of demo {scene}")
        except Failure as e:
            bad.append(f"{scene}: {e}")
            continue
        web = page.dump().raw
        with open(os.path.join(ctx.out, f"dump-{scene}-desktop.json"), "w") as f:
            json.dump(desk, f, indent=1)
        with open(os.path.join(ctx.out, f"dump-{scene}-browser.json"), "w") as f:
            json.dump(web, f, indent=1)
        diffs = compare_dumps(desk, web)
        if diffs:
            bad.append(f"{scene} at frame {frames}: " + "; ".join(diffs[:8]))
    expect(not bad, " || ".join(bad))


CHECKS = {"hub": check_hub, "scenes": check_scenes, "stereo": check_stereo_shot,
          "dumps": check_dumps}


class Context:
    def __init__(self, args):
        self.out = os.path.abspath(args.out)
        os.makedirs(self.out, exist_ok=True)
        self.desktop = args.desktop
        self.site = server.Server(args.web)
        self.pages = []

    def page(self):
        p = Page(self.site, self.out)
        self.pages.append(p)
        return p

    def close_pages(self):
        for p in self.pages:
            p.close()
        self.pages = []


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--web", default=str(ROOT / "build-web"), help="the built page folder")
    ap.add_argument("--desktop", default=str(ROOT / "build" / "gazehub"),
                    help="the desktop gazehub to compare dumps with")
    ap.add_argument("--out", default=str(ROOT / "build-web-test"),
                    help="where screenshots and dumps go")
    ap.add_argument("checks", nargs="*", metavar="CHECK",
                    help=f"checks to run (default all: {', '.join(CHECKS)})")
    args = ap.parse_args()
    unknown = [c for c in args.checks if c not in CHECKS]
    if unknown:
        ap.error(f"no check {', '.join(unknown)} (there are {', '.join(CHECKS)})")
    index = os.path.join(args.web, "index.html")
    if not os.path.isfile(index):
        print(f"browser test: no {index}: build it with scripts/web.sh", file=sys.stderr)
        return 2
    ctx = Context(args)
    failed = []
    start = time.monotonic()
    for name in args.checks or CHECKS:
        t0 = time.monotonic()
        try:
            CHECKS[name](ctx)
            status = "ok"
        except Failure as e:
            failed.append(name)
            status = f"FAILED: {e}"
        except Exception:  # a broken driver is a failure of the check, not a crash of the run
            failed.append(name)
            status = "FAILED:\n" + traceback.format_exc()
        finally:
            ctx.close_pages()
        print(f"browser test {name}: {status} ({time.monotonic() - t0:.1f} s)", flush=True)
    ctx.site.close()
    total = time.monotonic() - start
    if failed:
        print(f"browser test: {len(failed)} failed ({', '.join(failed)}) in {total:.0f} s; "
              f"screenshots and dumps in {ctx.out}", file=sys.stderr)
        return 1
    print(f"browser test: all passed in {total:.0f} s; screenshots in {ctx.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
