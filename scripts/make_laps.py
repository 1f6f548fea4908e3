#!/usr/bin/env python3
"""Writes the car laps game's data: the ride clips (assets/clips/GFour*.json), the lap grounds
(assets/heightmaps/GFourLap*.png) and the lap sceneries (assets/templates/GFourLap*.json).

Every lap is a closed road through the start line at the origin, heading +z, so the parked car
stands at the same place for all of them. The ground is flattened along the road and rises to
hills away from it; trees, rocks and props keep clear of the road. Run from the repository root:
    python3 scripts/make_laps.py
"""
import json
import math
import os
import random
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SPEED = 12.5      # m/s along the road
KEY_STEP = 0.25   # seconds between keys of a ride
GROUND = 320.0    # terrain width and depth, m
PIXELS = 161      # heightmap size
ROAD_HALF = 7.5   # flat half-width of the road bed, m: wider than a terrain cell past the road
BLEND = 26.0      # from the road bed to the full hills, m

LAPS = [
    {   # a summer meadow around a lake
        "name": "GFourLap0",
        "points": [(0, 0), (0, 45), (-14, 92), (-58, 112), (-104, 92), (-120, 40), (-104, -16),
                   (-62, -40), (-22, -38)],
        "relief": 34, "road_level": 0.16, "lake": (-58, 36, 34), "seed": 3,
        "ground": "#5FBF5A", "heights": "#8E86B8", "road": "#4A4F6E", "line": "#FFE7B0",
        "atmosphere": {"skyTop": "#2C5FD6", "skyHorizon": "#BFD4FF", "skyGround": "#8C9BFF",
                       "sunColor": "#FFE7B0", "sunSize": 0.045, "fogColor": "#C9D8FF",
                       "fogDensity": 0.010, "ambientSky": "#8C9BFF", "ambientGround": "#6A5A48"},
        "sun": [38, -40, 0], "sunLight": "#FFF1D6",
        "water": {"color": "#47B8FFCC", "deepColor": "#1F4FA8", "waveHeight": 0.1, "waveLength": 2.5},
        "trees": 140, "treeColors": ["#3FA85A", "#2E8C4E", "#6CC05A"], "trunk": "#7A5236",
        "rocks": 26, "rockColor": "#A9B0D6", "clouds": 14, "cloudColor": "#FFFFFF",
    },
    {   # a red canyon at sunset
        "name": "GFourLap1",
        "points": [(0, 0), (0, 50), (26, 96), (78, 104), (112, 70), (96, 18), (118, -34),
                   (84, -78), (30, -70), (0, -42)],
        "relief": 62, "road_level": 0.1, "lake": None, "seed": 11,
        "ground": "#E0935A", "heights": "#9C4A3C", "road": "#5A3A48", "line": "#FFD9A0",
        "atmosphere": {"skyTop": "#5B3C9E", "skyHorizon": "#FFB27A", "skyGround": "#B0605A",
                       "sunColor": "#FFD08A", "sunSize": 0.06, "fogColor": "#F2A878",
                       "fogDensity": 0.013, "ambientSky": "#C08AA0", "ambientGround": "#7A4A38"},
        "sun": [12, 60, 0], "sunLight": "#FFC890",
        "water": None,
        "trees": 36, "treeColors": ["#7FA04A", "#95A85A"], "trunk": "#6A4A30",
        "rocks": 70, "rockColor": "#C46A4A", "clouds": 10, "cloudColor": "#FFD6C8",
        "cacti": 40,
    },
    {   # snowy pines at dusk by a frozen lake
        "name": "GFourLap2",
        "points": [(0, 0), (0, 40), (-20, 84), (10, 122), (58, 118), (76, 74), (64, 26),
                   (84, -22), (52, -60), (10, -48)],
        "relief": 44, "road_level": 0.14, "lake": (38, 66, 26), "seed": 23,
        "ground": "#EEF2FF", "heights": "#8E9CC8", "road": "#3C4266", "line": "#BFE6FF",
        "atmosphere": {"skyTop": "#1C2A6E", "skyHorizon": "#C8B8F0", "skyGround": "#6A6AA8",
                       "sunColor": "#FFD8E8", "sunSize": 0.035, "fogColor": "#B8B4E8",
                       "fogDensity": 0.016, "ambientSky": "#9AA4E0", "ambientGround": "#5A5878"},
        "sun": [16, -120, 0], "sunLight": "#E8D8FF",
        "water": {"color": "#BFE6FFD8", "deepColor": "#6A8AC8", "waveHeight": 0.02, "waveLength": 6},
        "trees": 170, "treeColors": ["#2E5A4E", "#3C6A5A", "#24483E"], "trunk": "#5A4A44",
        "rocks": 24, "rockColor": "#A8B4D8", "clouds": 8, "cloudColor": "#E8E4FF",
        "pinesOnly": True,
    },
]


def catmull(points, samples_per_span=40):
    """A closed Catmull-Rom curve through the points."""
    n = len(points)
    out = []
    for i in range(n):
        p0, p1, p2, p3 = (points[(i + k - 1) % n] for k in range(4))
        for s in range(samples_per_span):
            t = s / samples_per_span
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t +
                                    (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2 +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3)
                             for j in range(2)))
    return out


def resample(curve, step):
    """Points step metres apart along the closed curve, from its first point."""
    pts = curve + [curve[0]]
    seg = [math.dist(pts[i], pts[i + 1]) for i in range(len(pts) - 1)]
    total = sum(seg)
    count = max(8, int(round(total / step)))
    step = total / count
    out, i, acc = [], 0, 0.0
    for k in range(count):
        d = k * step
        while acc + seg[i] < d:
            acc += seg[i]
            i += 1
        t = (d - acc) / seg[i] if seg[i] else 0
        a, b = pts[i], pts[i + 1]
        out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return out, total


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def unwrap(angles):
    out = [angles[0]]
    for a in angles[1:]:
        prev = out[-1]
        while a - prev > 180:
            a -= 360
        while a - prev < -180:
            a += 360
        out.append(a)
    return out


def hexc(s):
    return s


def lattice(ix, iz, seed):
    h = (ix * 374761393 + iz * 668265263 + seed * 982451653) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, z, seed):
    ix, iz = math.floor(x), math.floor(z)
    fx, fz = x - ix, z - iz
    sx, sz = fx * fx * (3 - 2 * fx), fz * fz * (3 - 2 * fz)
    a, b = lattice(ix, iz, seed), lattice(ix + 1, iz, seed)
    c, d = lattice(ix, iz + 1, seed), lattice(ix + 1, iz + 1, seed)
    return (a * (1 - sx) + b * sx) * (1 - sz) + (c * (1 - sx) + d * sx) * sz


def hills(x, z, seed):
    v, amp, norm, f = 0.0, 0.5, 0.0, 1 / 70.0
    for o in range(4):
        v += value_noise(x * f, z * f, seed + o * 31) * amp
        norm += amp
        amp *= 0.5
        f *= 2.1
    return v / norm


def write_png(path, size, values):
    raw = b"".join(b"\x00" + bytes(values[r * size:(r + 1) * size]) for r in range(size))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def ground_values(lap, road):
    """Heightmap values 0..255: hills, the road bed flat at road_level, a hollow for a lake."""
    size, cell = PIXELS, GROUND / (PIXELS - 1)
    dist = [1e9] * (size * size)
    reach = int(math.ceil((ROAD_HALF + BLEND) / cell)) + 1
    for (x, z) in road:
        cq, cr = int(round(x / cell + (size - 1) / 2)), int(round(z / cell + (size - 1) / 2))
        for r in range(max(0, cr - reach), min(size, cr + reach + 1)):
            pz = (r - (size - 1) / 2) * cell
            for q in range(max(0, cq - reach), min(size, cq + reach + 1)):
                px = (q - (size - 1) / 2) * cell
                d = math.hypot(px - x, pz - z)
                if d < dist[r * size + q]:
                    dist[r * size + q] = d
    values = []
    level = level_of(lap)
    for r in range(size):
        z = (r - (size - 1) / 2) * cell
        for q in range(size):
            x = (q - (size - 1) / 2) * cell
            d = dist[r * size + q]
            h = hills(x, z, lap["seed"])
            # Hills grow with the distance from the road, and more so towards the edges.
            edge = max(abs(x), abs(z)) / (GROUND / 2)
            target = level + (0.25 + 0.75 * h) * (0.35 + 0.65 * edge)
            t = min(1.0, max(0.0, (d - ROAD_HALF) / BLEND))
            t = t * t * (3 - 2 * t)
            # The bed sits a step under the road, so no ground shows through the road's edge.
            v = level + (target - level) * t - (1 - t) / 255
            if lap["lake"]:
                lx, lz, lr = lap["lake"]
                ld = math.hypot(x - lx, z - lz)
                if ld < lr and d > ROAD_HALF + 6:
                    k = 1 - ld / lr
                    v = min(v, level - 0.08 * min(1.0, k * 3))
            values.append(int(round(min(1.0, max(0.0, v)) * 255)))
    return values


def clip_ride(name, road, total):
    """A looping ride: position and heading keys; the lap's end calls Restart."""
    duration = total / SPEED
    count = int(math.ceil(duration / KEY_STEP))
    pos_keys, rot_keys = [], []
    n = len(road)
    heads = []
    for k in range(count + 1):
        s = (k / count) * n
        i = int(s) % n
        t = s - int(s)
        a, b = road[i], road[(i + 1) % n]
        p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
        # Heading from a little behind to a little ahead: smooth through the corners.
        ahead = road[(i + 3) % n]
        behind = road[(i - 2) % n]
        heads.append(heading(behind, ahead))
        pos_keys.append([round(k * duration / count, 3), round(p[0], 3), 0, round(p[1], 3)])
    heads = unwrap(heads)
    # The loop's last key must meet its first: the heading has turned a whole circle.
    turn = round((heads[-1] - heads[0]) / 360) * 360
    heads[-1] = heads[0] + turn
    for k, h in enumerate(heads):
        rot_keys.append([round(k * duration / count, 3), 0, round(h, 2), 0])
    clip = {"length": round(duration, 3), "loop": True,
            "curves": [{"property": "position", "keys": pos_keys},
                       {"property": "rotation", "keys": rot_keys}],
            "events": [{"time": round(duration, 3), "call": "Restart"}]}
    return clip, duration


def obj(name, pos=None, rot=None, scale=None, components=None, children=None, active=None):
    o = {"name": name}
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = [round(v, 3) for v in pos]
    if rot is not None:
        o["rotation"] = [round(v, 2) for v in rot]
    if scale is not None:
        o["scale"] = [round(v, 3) for v in scale]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def proc(shape, color, size, seed=1, second=None, **extra):
    c = {"type": "ProceduralMesh", "shape": shape, "seed": seed, "size": [round(v, 3) for v in size],
         "color": color}
    if second:
        c["secondColor"] = second
    c.update(extra)
    return c


def scenery(lap, road, values):
    rnd = random.Random(lap["seed"])
    relief = lap["relief"]
    base = -level_of(lap) * relief

    def ground_y(x, z):
        # The heightmap read as the terrain reads it; props are placed on it here rather than
        # snapped at run time.
        fx = min(max((x / GROUND + 0.5) * (PIXELS - 1), 0), PIXELS - 1.001)
        fz = min(max((z / GROUND + 0.5) * (PIXELS - 1), 0), PIXELS - 1.001)
        q, r = int(fx), int(fz)
        tx, tz = fx - q, fz - r
        v = lambda qq, rr: values[rr * PIXELS + qq] / 255.0
        h = (v(q, r) * (1 - tx) + v(q + 1, r) * tx) * (1 - tz) + \
            (v(q, r + 1) * (1 - tx) + v(q + 1, r + 1) * tx) * tz
        return base + h * relief
    children = [
        obj("Air", components=[dict({"type": "Atmosphere"}, **lap["atmosphere"])]),
        obj("Sun", rot=lap["sun"], components=[{"type": "Light", "color": lap["sunLight"],
                                                "intensity": 0.95}]),
        obj("Ground", pos=(0, base, 0), components=[
            proc("Terrain", lap["ground"], (GROUND, relief, GROUND), lap["seed"], lap["heights"],
                 segments=110, heightmap="heightmaps/%s.png" % lap["name"]),
            {"type": "MeshRenderer"}]),
    ]
    if lap["water"]:
        lx, lz, lr = lap["lake"]
        children.append(obj("Lake", pos=(lx, -0.5, lz), components=[
            dict({"type": "WaterPlane", "size": [lr * 2.4, lr * 2.4]}, **lap["water"])]))
    # The road: flat slabs along the path, a dashed line down the middle.
    tiles = []
    step = 6
    for i in range(0, len(road), step):
        a, b = road[i], road[(i + step) % len(road)]
        mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        length = math.dist(a, b) + 1.2
        h = heading(a, b)
        tiles.append(obj("Tile%d" % (i // step), pos=(mid[0], -0.14, mid[1]), rot=(0, h, 0),
                         components=[proc("RoundedBox", lap["road"], (7.5, 0.3, length),
                                          thickness=0.12), {"type": "MeshRenderer"}]))
        tiles.append(obj("Dash%d" % (i // step), pos=(mid[0], 0.02, mid[1]), rot=(0, h, 0),
                         components=[{"type": "MeshRenderer", "mesh": "Cube",
                                      "color": lap["line"]}], scale=(0.22, 0.04, length * 0.45)))
    children.append(obj("Road", children=tiles))

    def clear_of_road(x, z, margin):
        return all(math.hypot(x - p[0], z - p[1]) > margin for p in road[::3])

    def in_lake(x, z):
        if not lap["lake"]:
            return False
        lx, lz, lr = lap["lake"]
        return math.hypot(x - lx, z - lz) < lr + 3

    def scatter(count, margin, spread=GROUND * 0.46):
        spots = []
        tries = 0
        while len(spots) < count and tries < count * 60:
            tries += 1
            x, z = rnd.uniform(-spread, spread), rnd.uniform(-spread, spread)
            if clear_of_road(x, z, margin) and not in_lake(x, z):
                spots.append((x, z))
        return spots

    trees = []
    for i, (x, z) in enumerate(scatter(lap["trees"], 9)):
        s = rnd.uniform(0.8, 1.5)
        seed = (i % 4) * 2 + (2 if lap.get("pinesOnly") else 1)
        trees.append(obj("Tree%d" % i, pos=(x, ground_y(x, z) - 0.25, z),
                         rot=(0, rnd.uniform(0, 360), 0), scale=(s, s, s), components=[
                             proc("Tree", lap["treeColors"][i % len(lap["treeColors"])],
                                  (3.2, 7, 3.2), seed, lap["trunk"]),
                             {"type": "MeshRenderer"}]))
    children.append(obj("Trees", children=trees))
    rocks = []
    for i, (x, z) in enumerate(scatter(lap["rocks"], 8)):
        s = rnd.uniform(0.7, 2.6) * (2.2 if lap.get("cacti") else 1)
        rocks.append(obj("Rock%d" % i, pos=(x, ground_y(x, z) - 0.3 * s, z),
                         rot=(0, rnd.uniform(0, 360), 0),
                         scale=(s, s * rnd.uniform(0.7, 1.6), s), components=[
                             proc("Rock", lap["rockColor"], (2.4, 1.8, 2.0), i % 5 + 1),
                             {"type": "MeshRenderer"}]))
    for i, (x, z) in enumerate(scatter(lap.get("cacti", 0), 7)):
        s = rnd.uniform(0.8, 1.3)
        rocks.append(obj("Cactus%d" % i, pos=(x, ground_y(x, z) + 1.5 * s, z), scale=(s, s, s),
                         components=[proc("RoundedBox", "#5E9A50", (0.7, 3.4, 0.7), thickness=0.3),
                                     {"type": "MeshRenderer"}], children=[
            obj("Arm", pos=(0.55, 0.3, 0), components=[
                proc("RoundedBox", "#5E9A50", (0.5, 1.4, 0.5), thickness=0.22),
                {"type": "MeshRenderer"}])]))
    children.append(obj("Rocks", children=rocks))
    clouds = []
    for i in range(lap["clouds"]):
        a = rnd.uniform(0, 2 * math.pi)
        d = rnd.uniform(60, 170)
        s = rnd.uniform(0.8, 1.8)
        clouds.append(obj("Cloud%d" % i, pos=(math.sin(a) * d, rnd.uniform(34, 60), math.cos(a) * d),
                          rot=(0, rnd.uniform(0, 360), 0), scale=(s, s, s), components=[
                              proc("Cloud", lap["cloudColor"], (18, 6, 9), i % 6 + 1),
                              {"type": "MeshRenderer"}]))
    children.append(obj("Clouds", children=clouds))
    # The start gate over the start line, behind the parked car.
    gate = [
        obj("PostL", pos=(-5.2, 3.0, -16), components=[proc("RoundedBox", "#262B52", (0.5, 6.0, 0.5),
                                                           thickness=0.15), {"type": "MeshRenderer"}]),
        obj("PostR", pos=(5.2, 3.0, -16), components=[proc("RoundedBox", "#262B52", (0.5, 6.0, 0.5),
                                                          thickness=0.15), {"type": "MeshRenderer"}]),
        obj("Beam", pos=(0, 6.2, -16), components=[proc("RoundedBox", "#5B6CFF", (11, 1.0, 0.5),
                                                       thickness=0.2), {"type": "MeshRenderer"}]),
    ]
    children.append(obj("Gate", children=gate))
    # Shown at load, so its meshes are built then; the controller hides it when it starts.
    return obj(lap["name"], children=children)


def level_of(lap):
    # On a heightmap step, so the road bed comes out exactly at y = 0.
    return round(lap["road_level"] * 255) / 255


def gaze_button(name, pos, rot, scale, call, text, arg=None):
    bind = {"target": ".", "call": call}
    if arg is not None:
        bind["arg"] = arg
    # Deeper than the kit's button: the pointer sits a little inside the face it hits (see the
    # rigs' GazePointer Depth in the scene files), and a control riding in the car moves between
    # the aim and the physics step.
    return {"template": "GazeButton", "name": name, "position": pos, "rotation": rot,
            "scale": [scale, scale, scale],
            "components": [{"type": "VrUiElement", "OnSelectSuccess": [bind]},
                           {"type": "BoxCollider", "isTrigger": True, "size": [1.0, 0.34, 0.8]}],
            "children": [{"template": "GazeLabel", "components": [
                {"type": "LocalizeTextPro", "TextNumber": text}]}]}


def text3d(name, pos, size, color, number, rot=None, active=None):
    return obj(name, pos=pos, rot=rot, active=active, components=[
        {"type": "TextMesh", "text": "", "fontSize": 10, "characterSize": size, "color": color,
         "anchor": "MiddleCenter"},
        {"type": "LocalizeTextPro", "TextNumber": number}])


def banner(name, pos, rot):
    return obj(name, pos=pos, rot=rot, active=False, components=[
        {"type": "TextMesh", "text": "", "fontSize": 10, "characterSize": 0.7, "color": "#FFC857ff",
         "anchor": "MiddleCenter", "lineSpacing": 1.1}])


LOBBY = (0, 0, -2500)
ICONS = [("Tree", "#3FA85A", "#7A5236", 1, (0.9, 1.6, 0.9), 0.8),
         ("Rock", "#C46A4A", None, 2, (1.0, 0.8, 0.9), 0.4),
         ("Tree", "#2E5A4E", "#5A4A44", 2, (0.9, 1.6, 0.9), 0.8)]


def lobby():
    eye = 1.6
    kids = [
        obj("Seat", pos=(0, eye, 0), components=[{"type": "GFourSeat", "Rider": "Player"}]),
        obj("Air", components=[{"type": "Atmosphere", "skyTop": "#3A3C9E", "skyHorizon": "#FFC8D8",
                                "skyGround": "#8C9BFF", "sunColor": "#FFE0B0", "sunSize": 0.05,
                                "fogColor": "#E8C8F0", "fogDensity": 0.012,
                                "ambientSky": "#A89CE8", "ambientGround": "#6A5A78"}]),
        obj("Sun", rot=(18, 20, 0), components=[{"type": "Light", "color": "#FFE8D0",
                                                 "intensity": 0.95}]),
        obj("Island", pos=(0, -4.4, 3), components=[
            proc("Rock", "#8E86B8", (28, 7, 28), 4), {"type": "MeshRenderer"}]),
        obj("Lawn", pos=(0, -0.15, 3), scale=(26, 0.3, 26), components=[
            {"type": "MeshRenderer", "mesh": "Cylinder", "color": "#5FBF5A"}]),
        obj("Turntable", pos=(0, 0.1, 7.5), components=[
            proc("Torus", "#FFC857", (1, 1, 1), radius=3.1, thickness=0.12, segments=48),
            {"type": "MeshRenderer"}], rot=(90, 0, 0)),
        obj("Plinth", pos=(0, 0.05, 7.5), scale=(6, 0.2, 6), components=[
            {"type": "MeshRenderer", "mesh": "Cylinder", "color": "#A9B0D6"}]),
        obj("ShowCar", pos=(0, 0.25, 7.5), components=[
            {"type": "Animation", "clip": "GFourTurntable", "playAutomatically": True}], children=[
            obj("Model", scale=(2.2, 2.2, 2.2), components=[
                {"type": "MeshRenderer", "model": "models/car.gltf"}])]),
        text3d("Title", (0, 3.6, 7.5), 0.42, "#FFFFFFff", 1400),
        text3d("Hint", (0, 3.0, 7.5), 0.2, "#FFFFFFdd", 1405),
    ]
    # The laps to the left and right of the car and one below the line of sight; straight
    # ahead stays free, so an idle gaze picks nothing.
    spots = [((-1.0, eye - 0.74, 2.95), (0, -16, 0)), ((0, eye - 0.84, 3.05), (0, 0, 0)),
             ((1.0, eye - 0.74, 2.95), (0, 16, 0))]
    for i, ((x, y, z), rot) in enumerate(spots):
        shape, col, second, seed, size, lift = ICONS[i]
        kids.append(gaze_button("Lap%d" % i, [x, y, z], list(rot), 0.95,
                                "GFourGameController.StartLap", 1401 + i, i))
        icon = proc(shape, col, size, seed, second) if second else proc(shape, col, size, seed)
        kids.append(obj("Icon%d" % i, pos=(x * 1.25, y + 0.3, z + 0.35), scale=(0.35, 0.35, 0.35),
                        components=[icon, {"type": "MeshRenderer"}]))
    kids.append(gaze_button("Hub", [2.9, eye - 0.6, 1.5], [0, 62, 0], 1.2,
                            "GFourGameController.GoHomeScene", 1406))
    rnd = random.Random(5)
    for i in range(14):
        a = i / 14 * 2 * math.pi + 0.2
        if abs(math.sin(a)) < 0.35 and math.cos(a) > 0:
            continue  # keep the view over the car open
        r = rnd.uniform(10, 12.5)
        s = rnd.uniform(0.7, 1.1)
        kids.append(obj("Tree%d" % i, pos=(math.sin(a) * r, 0, 3 + math.cos(a) * r),
                        scale=(s, s, s), components=[
                            proc("Tree", ["#3FA85A", "#6CC05A", "#2E8C4E"][i % 3], (3, 6, 3),
                                 i % 4 + 1), {"type": "MeshRenderer"}]))
    for i in range(10):
        a = rnd.uniform(0, 2 * math.pi)
        d = rnd.uniform(35, 120)
        s = rnd.uniform(1, 2)
        kids.append(obj("Cloud%d" % i, pos=(math.sin(a) * d, rnd.uniform(-25, 20), math.cos(a) * d),
                        scale=(s, s, s), components=[
                            proc("Cloud", "#FFFFFF", (18, 6, 9), i % 6 + 1),
                            {"type": "MeshRenderer"}]))
    return obj("Lobby", pos=LOBBY, children=kids)


def car():
    lap_states = ["Lap%d" % i for i in range(len(LAPS))]
    transitions = ["Parked -> %s: lap == %d" % (s, i) for i, s in enumerate(lap_states)]
    transitions.append("Any -> Parked: end")
    # Shown at load like the laps (built with the scene), hidden by the controller's start.
    rig = obj("Rig", children=[
        obj("Model", scale=(2.2, 2.2, 2.2), components=[
            {"type": "MeshRenderer", "model": "models/car.gltf"}]),
        obj("Shadow", pos=(0, 0.4, 0), components=[
            {"type": "BlobShadow", "radius": 2.2, "opacity": 0.4}]),
        obj("Seat", pos=(0, 2.5, 0.3), components=[{"type": "GFourSeat", "Rider": "Player"}]),
        # The level banner where each variant looks during the countdown (see GFourBody's
        # CamHolder): ahead of the car in the headset, back at the start gate on the phone.
        banner("BannerAhead", (0, 4.4, 10), (0, 0, 0)),
        banner("BannerBehind", (0, 4.6, -11), (0, 180, 0)),
        gaze_button("ToLobby", [-0.75, 1.85, 2.5], [0, -16, 0], 1.0,
                    "GFourGameController.Home", 1404),
    ])
    # The ride's control moves with the car: a kinematic body keeps its trigger where it is drawn.
    rig["children"][-1]["components"][-1]["size"] = [1.0, 0.34, 1.4]
    rig["children"][-1]["components"].append(
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False})
    return obj("Car", components=[
        {"type": "GFourPlayerController", "Gmc": ".", "Car_Animator": "Car", "CarSound": "Car",
         "Music": "Music"},
        {"type": "Animator", "parameters": ["int lap", "trigger end"],
         "states": ["Parked"] + lap_states,
         "clips": ["GFourPark"] + [l["name"] for l in LAPS], "transitions": transitions},
        {"type": "AudioSource", "clip": "engine_hum", "loop": True, "volume": 0.45}],
        children=[rig])


def body():
    laps = ["Laps/%s" % l["name"] for l in LAPS]
    game = {
        "name": "CarLaps",
        "components": [
            {"type": "GFourGameController", "PC": "Car",
             "WaitingScreen": "Countdown/Overlay/WaitingScreen",
             "BlackCover": "Countdown/Overlay/BlackCover",
             "StartTimerView": "Countdown/Overlay/WaitingScreen/Digit",
             "GemViewer": "Countdown/Overlay/Hud/GemViewer", "fps": "Countdown/Overlay/Hud/Fps",
             "Level": 1, "LobbyPlayer": "Lobby", "LapPlayer": "Car/Rig", "Laps": laps,
             "CarController": "Car", "CamHolder": "Player/CamHolder"},
            {"type": "BackEvent"},
            {"type": "FirebaseLevelReporting", "gg": "Mirelle"}],
        "children": [
            {"template": "Countdown"},
            # The camera mount: it takes the pose of the shown rig's seat. The flat rig's gyro
            # takes its heading at start as its base, and the ride turns CamHolder half round
            # in the flat variant only, so the stereo head sits turned half round already:
            # both then face the lobby's cars and ride looking ahead.
            obj("Player", pos=(LOBBY[0], LOBBY[1] + 1.6, LOBBY[2]), children=[
                obj("CamHolder", rot=(0, 180, 0), components=[{"type": "AudioListener"}],
                    children=[obj("FlatHead"), obj("StereoHead", rot=(0, 180, 0))])]),
            lobby(),
            car(),
            obj("Music", components=[{"type": "AudioSource", "clip": "music2", "loop": True,
                                      "volume": 0.35}]),
            {"name": "Laps", "children": [{"template": l["name"]} for l in LAPS]},
        ]}
    return game


def main():
    os.makedirs(os.path.join(ROOT, "assets/clips"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "assets/heightmaps"), exist_ok=True)
    for lap in LAPS:
        road, total = resample(catmull(lap["points"]), 1.0)
        clip, duration = clip_ride(lap["name"], road, total)
        with open(os.path.join(ROOT, "assets/clips/%s.json" % lap["name"]), "w") as f:
            json.dump(clip, f, separators=(",", ":"))
        values = ground_values(lap, road)
        write_png(os.path.join(ROOT, "assets/heightmaps/%s.png" % lap["name"]), PIXELS, values)
        with open(os.path.join(ROOT, "assets/templates/%s.json" % lap["name"]), "w") as f:
            json.dump(scenery(lap, road, values), f, indent=1)
        print("%s: %.0f m, %.1f s a lap" % (lap["name"], total, duration))
    park = {"length": 1, "loop": False, "curves": [
        {"property": "position", "keys": [[0, 0, 0, 0]]},
        {"property": "rotation", "keys": [[0, 0, 0, 0]]}]}
    with open(os.path.join(ROOT, "assets/clips/GFourPark.json"), "w") as f:
        json.dump(park, f)
    turn = {"length": 24, "loop": True, "curves": [
        {"property": "rotation", "keys": [[0, 0, 0, 0], [24, 0, 360, 0]]}]}
    with open(os.path.join(ROOT, "assets/clips/GFourTurntable.json"), "w") as f:
        json.dump(turn, f)
    with open(os.path.join(ROOT, "assets/templates/GFourBody.json"), "w") as f:
        json.dump(body(), f, indent=1)


if __name__ == "__main__":
    main()
