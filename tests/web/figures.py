#!/usr/bin/env python3
"""The browser build's figures, in headless Chromium on this machine.

    tests/web/figures.py [--web build-web] [--desktop build/gazehub] [--runs N] [PART...]

Parts (default all):
  transfer   bytes the hub's first frame needs, gzipped as served (goal: at most 4 MB)
  startup    navigation to the hub's first frame, cold (fresh profile) and warm (goals 3 s, 1.5 s)
  scenes     every stereo game scene's demo in the page (?bench=scene:NAME): us per frame and
             allocations per steady frame (goal 0); and drawn in WebGL2 through the headset kit
             (?bench=render:NAME): p50/p95 of the frame's work (goal well inside 16.6 ms), and
             the mean frame with SwiftShader's raster (headless Chromium here has no GPU)
  native     wasm against native us_per_frame for nodes1000, shooter and three game scenes
Prints one line per figure; exits 1 when a figure cannot be measured.
"""
import argparse
import os
import pathlib
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import server  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
PORTRAIT = (390, 844)
# Records when the page's first frame is done, in ms since navigation began: page.js sets
# gazehub.ready after the program's first frame.
READY_HOOK = """
(() => {
  let value;
  Object.defineProperty(window, 'gazehub', {configurable: true, get: () => value,
    set: (o) => { value = new Proxy(o, {set(t, k, v) {
      if (k === 'ready' && v && t.readyAt === undefined) t.readyAt = performance.now();
      t[k] = v; return true; }}); }});
})();
"""
CASE = re.compile(r"^case=(\S+) (.*)$")
NATIVE_CASES = ["nodes1000", "shooter", "scene:1", "scene:7", "scene:Wenmoor8"]


def game_scenes():
    """Stereo game scenes that ship a demo, in play order (numbers first, then islands)."""
    demos = {p.stem for p in (ROOT / "assets" / "demo").glob("*.json")}
    names = [n for n in demos if "." not in n and n not in ("Home", "FrameworkTest")]
    return sorted(names, key=lambda n: (not n.isdigit(), int(n) if n.isdigit() else 0, n))


def parse_case(line):
    m = CASE.match(line.strip())
    if not m:
        return None
    fields = dict(kv.split("=", 1) for kv in m.group(2).split() if "=" in kv)
    return m.group(1), fields


def new_browser(size=PORTRAIT):
    b = cdp.Browser()
    for domain in ("Runtime.enable", "Page.enable"):
        b.send(domain)
    w, h = size
    b.send("Emulation.setDeviceMetricsOverride", {
        "width": w, "height": h, "deviceScaleFactor": 2, "mobile": True, "screenWidth": w,
        "screenHeight": h, "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
    b.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    b.send("Page.addScriptToEvaluateOnNewDocument", {"source": READY_HOOK})
    return b


def first_frame(b, site, timeout=60):
    """Navigates to the hub; returns ms from navigation start to its first frame."""
    b.send("Page.navigate", {"url": site.url + "index.html"})
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        at = b.evaluate("window.gazehub && window.gazehub.readyAt")
        if at:
            return at
        time.sleep(0.05)
    raise cdp.CdpError(f"no first frame of the hub within {timeout} s: {b.console_lines()[-5:]}")


def part_transfer(site, args, out):
    b = new_browser()
    try:
        mark = site.mark()
        first_frame(b, site)
        got = site.since(mark)
    finally:
        b.close()
    wire = sum(n for _, status, n, _ in got if status == 200)
    files = [(p, n) for p, status, n, _ in got if status == 200]
    raw = sum(os.path.getsize(os.path.join(args.web, p.lstrip("/"))) for p, _ in files
              if os.path.isfile(os.path.join(args.web, p.lstrip("/"))))
    top = ", ".join(f"{p} {n / 1e6:.2f}" for p, n in sorted(files, key=lambda f: -f[1])[:4])
    out.append(f"transfer: hub first frame {wire / 1e6:.2f} MB gzipped ({raw / 1e6:.2f} MB "
               f"unpacked) in {len(files)} files [goal <= 4 MB] {'ok' if wire <= 4e6 else 'OVER'}"
               f"; largest: {top}")


def part_startup(site, args, out):
    cold = []
    warm = []
    for _ in range(args.runs):
        b = new_browser()
        try:
            cold.append(first_frame(b, site))
            for _ in range(2):
                warm.append(first_frame(b, site))
        finally:
            b.close()
    c, w = statistics.median(cold) / 1000, statistics.median(warm) / 1000
    out.append(f"startup: hub first frame cold {c:.2f} s (runs {', '.join(f'{x / 1000:.2f}' for x in cold)})"
               f" [goal <= 3 s] {'ok' if c <= 3 else 'OVER'}; warm {w:.2f} s "
               f"(runs {', '.join(f'{x / 1000:.2f}' for x in warm)}) [goal <= 1.5 s] "
               f"{'ok' if w <= 1.5 else 'OVER'}")


def bench_in_page(site, cases, timeout):
    """Runs ?bench=cases in a fresh page; {case: fields} from its console lines."""
    b = new_browser((844, 390))
    try:
        b.send("Page.navigate", {"url": site.url + "index.html?bench=" + ",".join(cases)})
        results, i, lines = {}, 0, 0
        deadline = time.monotonic() + timeout
        while lines < len(cases):
            while i < len(b.events):
                method, params, _ = b.events[i]
                i += 1
                if method == "Runtime.exceptionThrown":
                    d = params["exceptionDetails"]
                    raise cdp.CdpError(f"bench {cases}: the page threw "
                                       f"{d.get('exception', {}).get('description') or d.get('text')}")
                if method != "Runtime.consoleAPICalled":
                    continue
                text = " ".join(str(a.get("value", "")) for a in params.get("args", []))
                if params.get("type") == "error":
                    raise cdp.CdpError(f"bench {cases}: {text}")
                parsed = parse_case(text)
                if parsed:  # a case asked twice keeps its second (warm) line
                    results[parsed[0]] = parsed[1]
                    lines += 1
            if time.monotonic() > deadline:
                raise cdp.CdpError(f"bench {cases}: only {sorted(results)} within {timeout} s")
            time.sleep(0.2)
        return results
    finally:
        b.close()


def bench_in_page_all(site, cases, timeout):
    """One page per case: a case's console line lands whole before the next case starts."""
    out = {}
    for c in cases:
        out.update(bench_in_page(site, [c], timeout))
    return out


def bench_native(desktop, cases):
    run = subprocess.run([desktop, "bench", *cases], capture_output=True, text=True,
                         timeout=1800, env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    if run.returncode != 0:
        raise cdp.CdpError(f"desktop bench failed: {run.stderr.strip()[-300:]}")
    return dict(p for p in map(parse_case, run.stdout.splitlines()) if p)


def part_scenes(site, args, out):
    scenes = game_scenes()
    has_render = args.render_cases
    for s in scenes:
        cases = [f"scene:{s}"] + ([f"render:{s}"] if has_render else [])
        r = bench_in_page_all(site, cases, 600)
        sc = r.get(f"scene:{s}", {})
        line = (f"scene {s}: us_per_frame={sc.get('us_per_frame')} "
                f"allocs_per_steady_frame={sc.get('allocs_per_frame')} "
                f"max={sc.get('max_allocs_steady_frame')} [goal 0]")
        if has_render:
            rc = r.get(f"render:{s}", {})
            line += (f"; drawn: work p50 "
                     f"{rc.get('work_p50_ms')} ms p95 {rc.get('work_p95_ms')} ms [goal well inside "
                     f"16.6], with SwiftShader's raster {float(rc.get('us_per_frame', 0)) / 1000:.1f}"
                     f" ms a frame, allocs {rc.get('allocs_per_frame')}")
        out.append(line)


def part_native(site, args, out):
    # Each case twice in one page, the second counted: the browser compiles hot wasm functions
    # again, optimised, while the first run goes.
    web = {}
    for c in NATIVE_CASES:
        web.update(bench_in_page(site, [c, c], 900))
    native = bench_native(args.desktop, NATIVE_CASES)
    for c in NATIVE_CASES:
        w, n = float(web[c]["us_per_frame"]), float(native[c]["us_per_frame"])
        out.append(f"wasm vs native {c}: {w:.1f} us vs {n:.1f} us per frame ({w / n:.2f}x)")


PARTS = {"transfer": part_transfer, "startup": part_startup, "scenes": part_scenes,
         "native": part_native}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--web", default=str(ROOT / "build-web"))
    ap.add_argument("--desktop", default=str(ROOT / "build" / "gazehub"))
    ap.add_argument("--runs", type=int, default=3, help="cold starts measured (median taken)")
    ap.add_argument("--no-render", dest="render_cases", action="store_false",
                    help="leave out the drawn render:NAME cases")
    ap.add_argument("parts", nargs="*", metavar="PART")
    args = ap.parse_args()
    unknown = [p for p in args.parts if p not in PARTS]
    if unknown:
        ap.error(f"no part {', '.join(unknown)} (there are {', '.join(PARTS)})")
    site = server.Server(args.web)
    failed = 0
    try:
        for name in args.parts or PARTS:
            out = []
            t0 = time.monotonic()
            try:
                PARTS[name](site, args, out)
            except cdp.CdpError as e:
                out.append(f"{name}: not measured: {e}")
                failed += 1
            for line in out:
                print(line, flush=True)
            print(f"({name}: {time.monotonic() - t0:.0f} s)", flush=True)
    finally:
        site.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
