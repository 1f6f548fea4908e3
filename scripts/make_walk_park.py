#!/usr/bin/env python3
"""Writes the guided walk's park: the terrain's heightmap (assets/terrain/GFivePark.png) and the
game body (assets/templates/GFiveBody.json). Run from the repository root after changing the
park's layout; the output is deterministic."""
import json, math, random, struct, zlib, os

SIZE = 120.0          # terrain width and depth, m
RANGE = 12.0          # height range of the heightmap, m
IMG = 241             # heightmap pixels per side
WATER = 1.05          # pond surface height
POND = (12.0, 6.0)    # pond centre (x, z)
POND_R = 11.0         # pond radius at the shore


def smooth(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def hill(x, z, cx, cz, r, h):
    d = math.hypot(x - cx, z - cz)
    return h * (1 - smooth(0, r, d))


def height(x, z):
    """The park's ground, in metres: a shallow bowl of meadows, a knoll, a pond, hills round."""
    h = 1.7 + 0.35 * math.sin(x * 0.11 + 0.7) * math.cos(z * 0.09 - 0.4) + 0.2 * math.sin(x * 0.23 + z * 0.19)
    h += hill(x, z, -28, 28, 22, 4.2)     # the knoll with the lookout, gentle enough to walk up any side
    h += hill(x, z, 34, -30, 12, 1.6)     # the rock garden's rise
    r = math.hypot(x, z)
    h += 8.5 * smooth(44, 60, r)          # hills round the park close the view
    d = math.hypot(x - POND[0], z - POND[1])
    h -= 1.6 * (1 - smooth(POND_R - 5, POND_R + 1.5, d))
    return max(0.0, min(RANGE, h))


def write_heightmap(path):
    rows = []
    for j in range(IMG):
        z = -SIZE / 2 + SIZE * j / (IMG - 1)
        row = bytearray([0])
        for i in range(IMG):
            x = -SIZE / 2 + SIZE * i / (IMG - 1)
            v = int(round(height(x, z) / RANGE * 255))
            row += bytes([v, v, v])
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(t, d):
        c = struct.pack(">I", len(d)) + t + d
        return c + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", IMG, IMG, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "wb").write(png)


def ground(x, z):
    """The ground as the terrain draws it: the 8-bit heightmap, sampled bilinearly."""
    q = lambda v: round(v / RANGE * 255) / 255 * RANGE
    cell = SIZE / (IMG - 1)
    fx, fz = (x + SIZE / 2) / cell, (z + SIZE / 2) / cell
    i, j = int(fx), int(fz)
    tx, tz = fx - i, fz - j
    p = lambda a, b: q(height(-SIZE / 2 + a * cell, -SIZE / 2 + b * cell))
    return (p(i, j) * (1 - tx) + p(i + 1, j) * tx) * (1 - tz) + (p(i, j + 1) * (1 - tx) + p(i + 1, j + 1) * tx) * tz


def r3(v):
    return [round(a, 3) for a in v]


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, **kw):
    o = {"name": name}
    if pos is not None: o["position"] = r3(pos)
    if rot is not None: o["rotation"] = r3(rot)
    if scale is not None: o["scale"] = r3(scale)
    o.update(kw)
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o


def mat(name, color, emission="#000000ff", smooth=0.2, **kw):
    m = {"type": "MaterialAsset", "materialName": name, "color": color, "emission": emission, "smoothness": smooth}
    m.update(kw)
    return obj(name, comps=[m])


def mr(mesh=None, material=None, model=None, **kw):
    c = {"type": "MeshRenderer"}
    if mesh: c["mesh"] = mesh
    if model: c["model"] = model
    if material: c["material"] = material
    c.update(kw)
    return c


def proc(shape, seed, size, color, second=None, **kw):
    c = {"type": "ProceduralMesh", "shape": shape, "seed": seed, "size": r3(size), "color": color}
    if second: c["secondColor"] = second
    c.update(kw)
    return c


# Viewpoints: where the walk stays. Each has a bench facing its view and a signpost.
VIEWS = [  # name, x, z, facing (degrees about y), text number of the sign, bench side (1 left)
    ("PondShore", -3.0, 2.0, 80, 1502, 1),
    ("Lookout", -26.0, 26.0, 135, 1503, 1),
    ("Meadow", -22.0, -20.0, 60, 1504, 1),
    ("RockGarden", 30.0, -24.0, 300, 1505, -1),  # the walks come from its left, the entrance's side
    ("Birches", 26.0, 26.0, 220, 1506, 1),
    ("Jetty", 14.0, -7.5, 0, 1507, 1),
]
START = (0.0, -36.0)


def far_from(x, z, points, d):
    return all(math.hypot(x - a, z - b) > d for a, b in points)


def seg_dist(x, z, a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((x - a[0]) * dx + (z - a[1]) * dz) / (dx * dx + dz * dz)))
    return math.hypot(a[0] + t * dx - x, a[1] + t * dz - z)


def off_paths(x, z, d):
    """True when (x, z) is more than d from every straight way the walk takes: from the entrance
    to each viewpoint and between any two. The walk goes the straight way between them, not
    round a tree or a rock on the line."""
    spots = [(v[1], v[2]) for v in VIEWS] + [START]
    return all(seg_dist(x, z, a, b) > d for i, a in enumerate(spots) for b in spots[i + 1:])


def build():
    rnd = random.Random(5)
    mats = obj("Materials", children=[
        mat("GFiveWood", "#8A5A3Cff", smooth=0.1),
        mat("GFiveWoodDark", "#5E3B2Aff", smooth=0.1),
        mat("GFiveStone", "#A9B0D6ff", smooth=0.1),
        mat("GFiveSign", "#1C2147ff", "#0b0f2aff", 0.3),
        mat("GFivePetalPink", "#FF8FC8ff", "#40122aff", 0.2),
        mat("GFivePetalGold", "#FFC857ff", "#3a2a00ff", 0.2),
        mat("GFivePetalWhite", "#FFF6E8ff", "#2a2a2aff", 0.2),
        mat("GFivePetalViolet", "#9B59F6ff", "#24104aff", 0.2),
        mat("GFiveLily", "#3FA66Bff", smooth=0.3),
        mat("GFiveCloud", "#FFFFFFff", "#4a4250ff", 0.0),
        mat("GFiveLamp", "#FFE3A0ff", "#FFC857ff", 0.0, unlit=True),
    ])
    sky = obj("Sky", comps=[{
        "type": "Atmosphere", "skyTop": "#3D5FD0ff", "skyHorizon": "#FFD8B8ff", "skyGround": "#8C9BFFff",
        "sunColor": "#FFE2A8ff", "sunSize": 0.05, "fogColor": "#F2D9C4ff", "fogDensity": 0.011,
        "ambientSky": "#A8B4FFff", "ambientGround": "#6A5A48ff"}])
    sun = obj("Sun", rot=[24, -150, 0], comps=[{"type": "Light", "color": "#FFE9C8ff", "intensity": 1.0}])
    nav = obj("NavSettings", comps=[{"type": "NavMeshSettings", "agentRadius": 0.45, "agentHeight": 1.8,
                                      "agentClimb": 0.4, "agentSlope": 38, "cellSize": 0.6, "cellHeight": 0.2}])
    terrain = obj("Terrain", pos=[0, 0, 0], comps=[
        proc("Terrain", 5, [SIZE, RANGE, SIZE], "#4E9E56ff", "#9C93C4ff", segments=120,
             heightmap="terrain/GFivePark.png"),
        mr(), {"type": "MeshCollider", "walkable": True}])
    water = obj("Pond", pos=[POND[0], WATER, POND[1]], comps=[{
        "type": "WaterPlane", "size": [2 * POND_R + 8, 2 * POND_R + 8], "color": "#5CC8FFcc",
        "deepColor": "#2A5BB8ff", "waveHeight": 0.05, "waveLength": 2.2}])
    # The pond is no place to walk: an invisible wall round it keeps the paths on the shore.
    n = 20
    ring = []
    verts, tris = [], []
    rr = POND_R - 0.6
    for k in range(n):
        a = 2 * math.pi * k / n
        verts += [[round(rr * math.cos(a), 3), -1.0, round(rr * math.sin(a), 3)],
                  [round(rr * math.cos(a), 3), 2.5, round(rr * math.sin(a), 3)]]
    for k in range(n):
        a0, a1 = 2 * k, 2 * ((k + 1) % n)
        tris += [a0, a0 + 1, a1, a1, a0 + 1, a1 + 1]
    top = len(verts)
    verts.append([0, 2.5, 0])
    for k in range(n):
        tris += [top, 2 * ((k + 1) % n) + 1, 2 * k + 1]
    pond_wall = obj("PondEdge", pos=[POND[0], 0, POND[1]], comps=[
        {"type": "MeshCollider", "vertices": verts, "triangles": tris}])

    # Lily pads and a jetty on the pond.
    lilies = []
    for k in range(9):
        a = rnd.uniform(0, 2 * math.pi)
        d = rnd.uniform(3, POND_R - 2.5)
        s = rnd.uniform(0.5, 0.9)
        lilies.append(obj("Lily%d" % k, pos=[POND[0] + d * math.cos(a), WATER + 0.03, POND[1] + d * math.sin(a)],
                          rot=[0, rnd.uniform(0, 360), 0], scale=[s, 0.02, s], comps=[mr("Cylinder", "GFiveLily")]))
    jx, jz = 14.0, -6.0
    jetty = [obj("Deck", pos=[jx, WATER + 0.35, jz + 1.2], scale=[1.6, 0.12, 3.4], comps=[mr("Cube", "GFiveWood")])]
    for k, (dx, dz) in enumerate([(-0.7, -0.3), (0.7, -0.3), (-0.7, 2.7), (0.7, 2.7)]):
        jetty.append(obj("Post%d" % k, pos=[jx + dx, WATER, jz + dz], scale=[0.14, 0.8, 0.14],
                         comps=[mr("Cylinder", "GFiveWoodDark")]))
    pond = obj("PondLife", children=lilies + [obj("Jetty", children=jetty)])

    views, benches = [], []
    taken = [(x, z) for _, x, z, _, _, _ in VIEWS] + [START]
    for name, x, z, face, text, side in VIEWS:
        y = ground(x, z)
        views.append(obj(name, pos=[x, y, z], rot=[0, face, 0]))
        fx, fz = math.sin(math.radians(face)), math.cos(math.radians(face))
        # The bench stands beside the viewpoint, facing the view, and the sign on its other side:
        # the walker, who comes from anywhere behind, walks up between them, not round a bench.
        bx, bz = x - 0.4 * fx - side * 1.9 * fz, z - 0.4 * fz + side * 1.9 * fx
        by = ground(bx, bz)
        sx, sz = x - 0.4 * fx + side * 1.6 * fz, z - 0.4 * fz - side * 1.6 * fx
        sy = ground(sx, sz)
        benches.append(obj(name + "Bench", pos=[bx, by, bz], rot=[0, face, 0], children=[
            obj("Seat", pos=[0, 0.45, 0], scale=[1.6, 0.08, 0.45], comps=[mr("Cube", "GFiveWood")]),
            obj("Back", pos=[0, 0.78, -0.22], rot=[-12, 0, 0], scale=[1.6, 0.3, 0.06], comps=[mr("Cube", "GFiveWood")]),
            obj("LegL", pos=[-0.7, 0.22, 0], scale=[0.08, 0.45, 0.4], comps=[mr("Cube", "GFiveWoodDark")]),
            obj("LegR", pos=[0.7, 0.22, 0], scale=[0.08, 0.45, 0.4], comps=[mr("Cube", "GFiveWoodDark")]),
        ], components=[{"type": "BoxCollider", "size": [1.7, 1.0, 0.6], "center": [0, 0.5, 0]}]))
        benches.append(obj(name + "Sign", pos=[sx, sy, sz], rot=[0, face + 180, 0], children=[
            obj("Pole", pos=[0, 0.8, 0], scale=[0.08, 0.8, 0.08], comps=[mr("Cylinder", "GFiveWoodDark")]),
            obj("Board", pos=[0, 1.55, 0], scale=[1.3, 0.36, 0.05], comps=[mr("Cube", "GFiveSign")]),
            obj("Lamp", pos=[0, 1.82, 0], scale=[0.14, 0.14, 0.14], comps=[mr("Sphere", "GFiveLamp")]),
            obj("Name", pos=[0, 1.55, -0.04], rot=[0, 180, 0], comps=[
                {"type": "TextMesh", "text": "", "fontSize": 10, "characterSize": 0.055, "color": "#FFC857ff", "anchor": "MiddleCenter"},
                {"type": "LocalizeTextPro", "TextNumber": text}]),
        ]))

    trees = []
    kinds = [("#43A857ff", "#7A4E36ff"), ("#5FBF5Aff", "#6B4430ff"), ("#2F8F5Bff", "#7A4E36ff"), ("#8CCB5Eff", "#8A5A3Cff")]
    k = 0
    tries = 0
    placed = []
    while k < 70 and tries < 5000:
        tries += 1
        x, z = rnd.uniform(-54, 54), rnd.uniform(-54, 54)
        r = math.hypot(x, z)
        if r > 56 or math.hypot(x - POND[0], z - POND[1]) < POND_R + 2.5: continue
        if not far_from(x, z, taken, 6.5) or not far_from(x, z, placed, 4.2): continue
        if r < 46 and not off_paths(x, z, 2.5): continue
        # Groves on the knoll's far side, by the birches and round the rim; meadows stay open.
        if r < 40 and not (x > 16 and z > 14) and not (x < -30) and rnd.random() < 0.6: continue
        placed.append((x, z))
        col, trunk = kinds[k % 4]
        w, h = rnd.uniform(2.6, 3.8), rnd.uniform(4.5, 7.5)
        if x > 16 and z > 14: col = "#B7D96Aff"  # the birches' lighter leaves
        comps = [proc("Tree", 1 + k % 7, [w, h, w], col, trunk), mr()]
        if r < 46:  # the trunks a path could meet; the rim's hills are never walked
            comps.append({"type": "CapsuleCollider", "radius": 0.35, "height": 3.0, "center": [0, 1.5, 0]})
        trees.append(obj("Tree%d" % k, pos=[x, ground(x, z) - 0.15, z], rot=[0, rnd.uniform(0, 360), 0], comps=comps))
        k += 1

    rocks = []
    k = 0
    tries = 0
    while k < 24 and tries < 5000:
        tries += 1
        if k < 10:  # the rock garden
            x, z = 30 + rnd.uniform(-9, 9), -24 + rnd.uniform(-9, 9)
        else:
            x, z = rnd.uniform(-50, 50), rnd.uniform(-50, 50)
        if math.hypot(x - POND[0], z - POND[1]) < POND_R + 1.5 or math.hypot(x, z) > 55: continue
        if not far_from(x, z, taken, 3.5) or not far_from(x, z, placed, 2.5): continue
        s = rnd.uniform(0.9, 2.4) if k < 10 else rnd.uniform(0.7, 1.8)
        if not off_paths(x, z, 1.6 + 0.5 * s): continue
        placed.append((x, z))
        rocks.append(obj("Rock%d" % k, pos=[x, ground(x, z) - 0.2, z], rot=[0, rnd.uniform(0, 360), 0], comps=[
            proc("Rock", 1 + k % 9, [s * 1.3, s, s * 1.1], "#A9B0D6ff"), mr(),
            {"type": "SphereCollider", "radius": round(s * 0.5, 3), "center": [0, round(s * 0.35, 3), 0]}]))
        k += 1
    # Stones round the pond's edge.
    for j in range(14):
        a = 2 * math.pi * j / 14 + rnd.uniform(-0.1, 0.1)
        d = POND_R + rnd.uniform(-0.3, 0.6)
        x, z = POND[0] + d * math.cos(a), POND[1] + d * math.sin(a)
        if math.hypot(x - 14.0, z - (-6.5)) < 2.5 or math.hypot(x - VIEWS[0][1], z - VIEWS[0][2]) < 2.5: continue
        s = rnd.uniform(0.4, 0.8)
        rocks.append(obj("Shore%d" % j, pos=[x, ground(x, z) - 0.1, z], rot=[0, rnd.uniform(0, 360), 0], comps=[
            proc("Rock", 20 + j % 5, [s * 1.4, s * 0.7, s], "#C3C8E6ff"), mr()]))

    flowers = []
    beds = [(-22, -20, 7, 40), (-4, -28, 4, 14), (20, 12, 4, 12), (-30, 4, 5, 14), (4, 30, 4, 12)]
    petals = ["GFivePetalPink", "GFivePetalGold", "GFivePetalWhite", "GFivePetalViolet"]
    k = 0
    for bx, bz, br, count in beds:
        for j in range(count):
            a, d = rnd.uniform(0, 2 * math.pi), br * math.sqrt(rnd.random())
            x, z = bx + d * math.cos(a), bz + d * math.sin(a)
            if not far_from(x, z, taken, 1.2): continue
            s = rnd.uniform(0.16, 0.26)
            gy = ground(x, z)
            flowers.append(obj("Flower%d" % k, pos=[x, gy, z], children=[
                obj("Stem", pos=[0, 0.16, 0], scale=[0.025, 0.16, 0.025], comps=[mr("Cylinder", "GFiveLily")]),
                obj("Bloom", pos=[0, 0.33, 0], scale=[s, s * 0.35, s], comps=[mr("Sphere", petals[(j + k) % 4])]),
                obj("Heart", pos=[0, 0.36, 0], scale=[s * 0.35, s * 0.3, s * 0.35], comps=[mr("Sphere", "GFivePetalGold" if (j + k) % 4 != 1 else "GFivePetalWhite")])]))
            k += 1

    flies = []
    spots = [(-22, -20), (-20, -17), (-24, -23), (-4, -28), (20, 12), (-30, 4), (4, 30), (-3, 4)]
    for k, (x, z) in enumerate(spots):
        flies.append(obj("Butterfly%d" % k, pos=[x, ground(x, z) + rnd.uniform(0.9, 1.6), z], scale=[0.7, 0.7, 0.7], comps=[
            mr(model="models/butterfly.gltf", node="Butterfly", nodeChildren=False),
            {"type": "GFiveButterfly", "WingLeft": "Butterflies/Butterfly%d/WingLeft" % k,
             "WingRight": "Butterflies/Butterfly%d/WingRight" % k, "Radius": round(rnd.uniform(0.8, 1.8), 2),
             "Speed": round(rnd.uniform(0.6, 1.1), 2), "FlapRate": round(rnd.uniform(5, 7), 2),
             "Phase": round(rnd.uniform(0, 20), 2)}], children=[
            obj("WingLeft", comps=[mr(model="models/butterfly.gltf", node="WingLeft")]),
            obj("WingRight", comps=[mr(model="models/butterfly.gltf", node="WingRight")])]))

    clouds = []
    for k in range(12):
        a = rnd.uniform(0, 2 * math.pi)
        d = rnd.uniform(40, 110)
        s = rnd.uniform(8, 16)
        clouds.append(obj("Cloud%d" % k, pos=[d * math.cos(a), rnd.uniform(26, 40), d * math.sin(a)], comps=[
            proc("Cloud", 1 + k % 6, [s, s * 0.4, s * 0.6], "#FFFFFFff"), mr(material="GFiveCloud"),
            {"type": "GFiveDrift", "Velocity": [round(rnd.uniform(0.3, 0.6), 2), 0, 0.1], "Span": 130}]))

    sy = ground(*START)
    title_z = START[1] + 5.5
    entrance = obj("Entrance", children=[
        obj("Title", pos=[START[0], ground(START[0], title_z) + 2.9, title_z], comps=[
            {"type": "TextMesh", "text": "", "fontSize": 10, "characterSize": 0.36, "color": "#FFF1D0ff", "anchor": "MiddleCenter"},
            {"type": "LocalizeTextPro", "TextNumber": 1500}]),
        obj("Hint", pos=[START[0], ground(START[0], title_z) + 2.35, title_z], comps=[
            {"type": "TextMesh", "text": "", "fontSize": 10, "characterSize": 0.17, "color": "#FFE3A0ff", "anchor": "MiddleCenter"},
            {"type": "LocalizeTextPro", "TextNumber": 1501}]),
    ])
    gatex = []
    for k, dx in enumerate([-3.2, 3.2]):
        gatex.append(obj("GatePost%d" % k, pos=[START[0] + dx, ground(START[0] + dx, title_z) + 1.5, title_z],
                         scale=[0.35, 1.5, 0.35], comps=[mr("Cylinder", "GFiveWoodDark")]))
        gatex.append(obj("GateLamp%d" % k, pos=[START[0] + dx, ground(START[0] + dx, title_z) + 3.15, title_z],
                         scale=[0.4, 0.4, 0.4], comps=[mr("Sphere", "GFiveLamp")]))
    entrance["children"] += gatex

    player = obj("Player", pos=[START[0], sy, START[1]], tag="Player", comps=[
        {"type": "NavMeshAgent", "speed": 1.8, "angularSpeed": 70, "acceleration": 1.5, "stoppingDistance": 0},
        {"type": "GFivePlayerController", "GC": ".", "agent": "Player", "ViewTime": 15,
         "Points": ["Views/" + v[0] for v in VIEWS], "Footsteps": "Sounds/Footsteps", "Music": "Sounds/Music"}],
        children=[obj("Head", pos=[0, 1.65, 0], comps=[{"type": "AudioListener"}])])
    sounds = obj("Sounds", children=[
        obj("Footsteps", comps=[{"type": "AudioSource", "clip": "footstep", "volume": 0.35}]),
        obj("Music", comps=[{"type": "AudioSource", "clip": "music2", "loop": True, "volume": 0.3}])])

    body = {
        "name": "Game",
        "components": [
            {"type": "GFiveGameController", "PC": "Player", "WaitingPage": "Countdown/Overlay/WaitingScreen",
             "BlackCover": "Countdown/Overlay/BlackCover", "fps": "Countdown/Overlay/Hud/Fps",
             "StartTimerLeft": "Countdown/Overlay/WaitingScreen/Digit"},
            {"type": "FirebaseLevelReporting", "gg": "Pondra"}],
        "children": [
            {"template": "Countdown", "children": [
                # No wallet in the walk: the readout keeps only the frame rate, in a pill to fit.
                {"name": "Overlay/Hud", "components": [{"type": "RectTransform", "sizeDelta": [96, 56]}]},
                {"name": "Overlay/Hud/GemIcon", "active": False}, {"name": "Overlay/Hud/GemViewer", "active": False}]},
            mats, sky, sun, nav, terrain, water, pond_wall, pond,
            obj("Views", children=views), obj("Furniture", children=benches), obj("Trees", children=trees),
            obj("Rocks", children=rocks), obj("Flowers", children=flowers), obj("Butterflies", children=flies),
            obj("Clouds", children=clouds), entrance, player, sounds],
    }
    return body


if __name__ == "__main__":
    write_heightmap("assets/terrain/GFivePark.png")
    json.dump(build(), open("assets/templates/GFiveBody.json", "w"), indent=1, ensure_ascii=False)
    open("assets/templates/GFiveBody.json", "a").write("\n")
