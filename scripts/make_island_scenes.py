#!/usr/bin/env python3
# Writes the island scenes 2 and 4 to 8 (assets/scenes/WenmoorN.json) from their mixes of
# creatures and gadgets on the heightmaps of make_island_maps.py. Run from the source tree
# after changing a mix; the scenes are committed.
import json, math, random, struct, zlib

SIZE, HEIGHT, WATER = 180, 14, 3.0

def heights(path):
    data = open(path, 'rb').read(); pos = 8; idat = b''; w = h = 0
    while pos < len(data):
        n, t = struct.unpack('>I4s', data[pos:pos+8]); body = data[pos+8:pos+8+n]
        if t == b'IHDR': w, h = struct.unpack('>II', body[:8])
        if t == b'IDAT': idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    return w, [[raw[r*(w+1)+1+q] / 255 * HEIGHT for q in range(w)] for r in range(h)]

def ground(hm, x, z):
    n, rows = hm
    q = round((x / SIZE + 0.5) * (n - 1)); r = round((z / SIZE + 0.5) * (n - 1))
    return rows[max(0, min(n-1, r))][max(0, min(n-1, q))]

def snap(offset=0.0): return {"type": "SnapToGround", "offset": offset}
def mesh(model, **kw): return dict({"type": "MeshRenderer", "model": "models/" + model}, **kw)
def text(number, size, color="#FFFFFFff"):
    return [{"type": "TextMesh", "text": "", "fontSize": 10, "characterSize": size, "color": color,
             "anchor": "MiddleCenter"}, {"type": "LocalizeTextPro", "TextNumber": number}]
def sound(clip, vol=0.8): return {"type": "AudioSource", "clip": clip, "volume": vol}
def at(x, z, y=30): return [x, y, z]

def sign(name, x, z, number, lift=3.2, yaw=0, size=0.16):
    return {"name": name, "position": at(x, z), "rotation": [0, yaw, 0],
            "components": text(number, size) + [snap(lift)]}

def key(name, x, z, active=True):
    return {"name": name, "tag": "gem", "active": active, "position": at(x, z),
            "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 1.2}, snap(1.0)],
            "children": [
                {"name": "Model", "scale": [1.6, 1.6, 1.6],
                 "components": [mesh("key.gltf", emission="#3A2A00FF"), {"type": "Animation", "clip": "WenmoorSpin"}]},
                {"name": "Halo", "rotation": [90, 0, 0], "position": [0, -0.9, 0],
                 "components": [{"type": "ProceduralMesh", "shape": "Torus", "radius": 1.0, "thickness": 0.06,
                                 "segments": 24, "color": "#FFC857"}, {"type": "MeshRenderer", "emission": "#806010FF"}]}]}

def gaze_button(name, pos, number, target, call, yaw=0, more=()):
    # Three seconds of gaze at a control standing on a post, then the call (and its click).
    return {"name": name, "position": pos, "rotation": [0, yaw, 0], "components": [snap(2.3)], "children": [
        {"name": "Post", "position": [0, -1.3, 0.05], "components": [
            {"type": "ProceduralMesh", "shape": "RoundedBox", "size": [0.12, 2.0, 0.12], "color": "#8E86B8"},
            {"type": "MeshRenderer"}]},
        {"template": "GazeButton", "name": "Control", "components": [
            {"type": "BoxCollider", "size": [1.6, 0.5, 0.2]},
            {"type": "SpriteRenderer", "size": [1.6, 0.5]},
            {"type": "VrUiElement", "ProgressLength": 1.4,
             "OnSelectSuccess": [{"target": target, "call": call}] + list(more) +
                                [{"target": "Game/%s/Control/Sound" % name, "call": "AudioSource.Play"}]}],
         "children": [{"name": "Label", "position": [0, 0.05, -0.02], "components": text(number, 0.14)},
                      {"name": "Bar", "position": [0, -0.17, -0.02], "children": [
                          {"name": "Track", "components": [{"type": "SpriteRenderer", "size": [1.4, 0.05]}]},
                          {"name": "Fill", "position": [-0.7, 0, -0.005], "components": [{"type": "SpriteRenderer"}]}]},
                      {"name": "Sound", "components": [sound("slice", 0.7)]}]}]}

def door(name, x, z, keys, yaw=0):
    return {"name": name, "position": at(x, z), "rotation": [0, yaw, 0], "components": [
        snap(),
        {"type": "Animator", "parameters": ["trigger key", "trigger open"],
         "states": ["Shut", "Missing", "Open"], "clips": ["", "WenmoorDoorMissing", "WenmoorDoorOpen"],
         "transitions": ["Shut -> Missing: key", "Missing -> Shut: done", "Shut -> Open: open"]},
        {"type": "DoorController", "KeyRequired": keys, "animator": ".", "DoorSound": "./Sound"}],
        "children": [
            {"name": "Frame", "scale": [2.4, 2.4, 2.4], "components": [mesh("door.gltf", nodeChildren=False), {"type": "BlobShadow"}]},
            {"name": "Leaf", "position": [-1.32, 0, 0], "children": [
                {"name": "Model", "position": [1.32, 0, 0], "scale": [2.4, 2.4, 2.4], "components": [
                    mesh("door.gltf", node="Leaf"), {"type": "BoxCollider", "size": [1.0, 1.8, 0.15], "center": [-0.0, 0.9, 0]}]}]},
            {"name": "Lock", "position": [0, 4.4, 0], "rotation": [0, 180, 0], "components": text(3502, 0.12, "#FFC857ff")},
            {"name": "Sound", "components": [sound("pickup", 0.9)]}]}

def switch(name, x, z, target, call):
    # The plate is the first child: it sinks while a player stands on the switch.
    return {"name": name, "position": at(x, z), "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [2.4, 2.0, 2.4], "center": [0, 1.0, 0]}, snap(),
        {"type": "SwitchController", "ClickSound": "./Sound", "OnPressed": [{"target": target, "call": call}]}],
        "children": [
            {"name": "Plate", "position": [0, 0.4, 0], "scale": [2.2, 2.2, 2.2], "components": [mesh("switch.gltf", emission="#20304AFF")]},
            {"name": "Ring", "position": [0, 0.05, 0], "rotation": [90, 0, 0], "components": [
                {"type": "ProceduralMesh", "shape": "Torus", "radius": 1.4, "thickness": 0.07, "segments": 28, "color": "#5B6CFF"},
                {"type": "MeshRenderer", "emission": "#303A90FF"}]},
            {"name": "Sound", "components": [sound("slice", 0.9)]}]}

def teleporter(name, x, z, to):
    return {"name": name, "position": at(x, z), "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [1.8, 2.0, 1.8], "center": [0, 1.0, 0]}, snap(),
        {"type": "WenmoorTeleporter", "Location": to, "TeleportSound": "./Sound"}],
        "children": [
            {"name": "Pad", "scale": [1.6, 1.6, 1.6], "components": [mesh("teleporter.gltf", emission="#2A5A90FF")]},
            {"name": "Beam", "position": [0, 1.6, 0], "components": [
                {"type": "ProceduralMesh", "shape": "Torus", "radius": 0.8, "thickness": 0.05, "segments": 24, "color": "#7FD4FF"},
                {"type": "MeshRenderer", "emission": "#2A7AB0FF"}, {"type": "Animation", "clip": "WenmoorSpin"}]},
            {"name": "Sound", "components": [sound("pickup", 0.8)]}]}

def enemy(name, spawns, key_name):
    # Kinematic body so its box meets the trap's box; the agent walks it over the mesh.
    sx, sz = spawns[0][0]
    return {"name": name, "tag": "enemy", "position": at(sx, sz), "components": [
        snap(),
        {"type": "NavMeshAgent", "speed": 2.5, "angularSpeed": 240, "acceleration": 6},
        {"type": "Animator", "parameters": ["int state"], "states": ["Idle", "Walk", "Dead"],
         "clips": ["WenmoorEnemyIdle", "WenmoorEnemyWalk", "WenmoorEnemyDead"],
         "transitions": ["Any -> Idle: state == 0", "Any -> Walk: state == 1", "Any -> Dead: state == 4"]},
        {"type": "WenmoorEnemy", "EnemyAnimator": ".", "Agent": ".", "Key": "Game/Missions/" + key_name,
         "SpawnPoints": ["Game/Spawns/%s_%d" % (name, i) for i in range(len(spawns))], "WalkSpeed": 2.5,
         "TrapTrigger": "./Body", "DieSound": "./Sound"}],
        "children": [
            {"name": "Body", "tag": "enemy", "components": [{"type": "Rigidbody", "isKinematic": True, "useGravity": False}, {"type": "BoxCollider", "isTrigger": True, "size": [1.2, 1.8, 1.2], "center": [0, 0.9, 0]}]},
            {"name": "Model", "scale": [1.3, 1.3, 1.3], "components": [mesh("creature.gltf"), {"type": "BlobShadow"}]},
            {"name": "Sound", "components": [sound("explosion", 0.6)]}]}

def spawn_points(name, spawns):
    out = []
    for i, (p, wps) in enumerate(spawns):
        out.append({"name": "%s_%d" % (name, i), "position": at(*p), "components": [snap()],
                    "children": [{"name": "W%d" % j, "position": [wx - p[0], 0, wz - p[1]]} for j, (wx, wz) in enumerate(wps)]})
    return out

def trap(name, x, z):
    # The killing volume sits on the trap's own object: trigger calls reach that object only.
    return {"name": name, "position": at(x, z), "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [4, 3, 4], "center": [0, 1.5, 0]},
        snap(), {"type": "Animator", "parameters": ["trigger Trap"], "states": ["Ready", "Snap"],
                 "clips": ["", "WenmoorTrapSnap"], "transitions": ["Ready -> Snap: Trap", "Snap -> Ready: done"]},
        {"type": "WenmoorTrap", "TrapCollider": ".", "TrapActiveTime": 0.5, "TrapSound": "./Sound"}],
        "children": [
            {"name": "Ring", "position": [0, 0.08, 0], "rotation": [90, 0, 0], "components": [
                {"type": "ProceduralMesh", "shape": "Torus", "radius": 2.0, "thickness": 0.1, "segments": 32, "color": "#FF7A45"},
                {"type": "MeshRenderer", "emission": "#802A10FF"}]},
            {"name": "Jaws", "position": [0, -1.2, 0], "children": [
                {"name": "Spike%d" % i, "position": [1.5 * math.cos(i * math.pi / 4), 0, 1.5 * math.sin(i * math.pi / 4)],
                 "components": [{"type": "ProceduralMesh", "shape": "Cone", "size": [0.4, 1.4, 0.4], "segments": 8, "color": "#D8DCEF"},
                                {"type": "MeshRenderer"}]} for i in range(8)]},
            {"name": "Sound", "components": [sound("explosion", 0.8)]}]}

def butterflies(name, rng, box, count, height, colors):
    (x0, x1), (z0, z1), y = box
    kids = [{"name": "Bounds", "children": [
        {"name": "X0", "position": [x0, y, 0]}, {"name": "X1", "position": [x1, y, 0]},
        {"name": "Z0", "position": [0, y, z0]}, {"name": "Z1", "position": [0, y, z1]}]}]
    b = "Game/%s/Bounds/" % name
    for i in range(count):
        kids.append({"name": "Butterfly%d" % i, "position": [rng.uniform(x0, x1), y + rng.uniform(0, height), rng.uniform(z0, z1)],
                     "components": [{"type": "wenmoor_butterfly", "Boundary": [b + "X0", b + "X1", b + "Z0", b + "Z1"], "Height": height}],
                     "children": [{"name": "Model", "components": [mesh("butterfly.gltf", color=colors[i % len(colors)], emission="#30204AFF"),
                                                                   {"type": "Animation", "clip": "WenmoorFlap"}]}]})
    return {"name": name, "children": kids}

def scenery(rng, hm, avoid, trees, rocks, tree_color, rock_color):
    kids = []; tries = 0
    def spot(minh):
        nonlocal tries
        while True:
            tries += 1
            x, z = rng.uniform(-70, 70), rng.uniform(-70, 70)
            if ground(hm, x, z) > minh and all(math.hypot(x - a, z - b) > r for a, b, r in avoid): return x, z
    for i in range(trees):
        x, z = spot(WATER + 1.0); w = rng.uniform(1.6, 2.6)
        kids.append({"name": "Tree%d" % i, "position": [round(x, 2), 30, round(z, 2)], "components": [
            {"type": "ProceduralMesh", "shape": "Tree", "seed": i + 1, "size": [w, w * rng.uniform(1.6, 2.1), w], "color": tree_color},
            {"type": "MeshRenderer"}, snap(-0.1), {"type": "BlobShadow"}]})
    for i in range(rocks):
        x, z = spot(WATER + 0.3); s = rng.uniform(0.8, 2.4)
        kids.append({"name": "Rock%d" % i, "position": [round(x, 2), 30, round(z, 2)], "components": [
            {"type": "ProceduralMesh", "shape": "Rock", "seed": i + 3, "size": [s, s * 0.75, s * 0.85], "color": rock_color},
            {"type": "MeshRenderer"}, snap(-0.2)]})
    for i in range(6):
        kids.append({"name": "Cloud%d" % i, "position": [round(rng.uniform(-90, 90), 1), round(rng.uniform(30, 42), 1), round(rng.uniform(-90, 90), 1)],
                     "components": [{"type": "ProceduralMesh", "shape": "Cloud", "seed": i + 1, "size": [12, 4, 7], "color": "#FFFFFF"},
                                    {"type": "MeshRenderer"}]})
    return {"name": "Scenery", "children": kids}

def edge():
    half = 88; walls = [("WallN", [0, 15, half], [176, 30, 1]), ("WallS", [0, 15, -half], [176, 30, 1]),
                        ("WallE", [half, 15, 0], [1, 30, 176]), ("WallW", [-half, 15, 0], [1, 30, 176])]
    return {"name": "Edge", "children": [{"name": n, "position": p, "components": [{"type": "BoxCollider", "size": s}]} for n, p, s in walls]}

def scene(n, look, start, player, missions, parts, avoid, gunner=False, hint=None):
    rng = random.Random(n * 101)
    hm = heights('assets/terrain/Wenmoor%d.png' % n)
    sky, terrain_colors, tree_color, rock_color, water = look
    player_obj = {"template": "WenmoorGunner" if gunner else "WenmoorWalker", "name": "Player", "position": at(*start),
                  "rotation": [0, start[2] if len(start) > 2 else 0, 0], "components": [player]}
    player_obj["position"] = at(start[0], start[1])
    game_root = {"template": "WenmoorIsland", "components": [
        dict({"type": "WenmoorGameController", "Loader": "Rig/Loader"},
             **({"Player": None, "PlayerShooter": "Game/Player"} if gunner else {}))],
        "children": [
            {"name": "Sky", "components": [dict({"type": "Atmosphere"}, **sky)]},
            {"name": "Terrain", "components": [
                {"type": "ProceduralMesh", "heightmap": "terrain/Wenmoor%d.png" % n, "size": [SIZE, HEIGHT, SIZE], "segments": 96,
                 "color": terrain_colors[0], "secondColor": terrain_colors[1]}]},
            {"name": "Water", "position": [0, WATER, 0], "components": [dict({"type": "WaterPlane"}, **water)]},
            player_obj,
            {"name": "Missions", "children": missions},
            # Creatures walk open meadows: 0.6 m cells build the mesh four times faster than the
            # default 0.3 m, and their paths look the same.
            {"name": "NavSettings", "components": [{"type": "NavMeshSettings", "cellSize": 0.6, "cellHeight": 0.3}]}] + parts + [edge(), scenery(rng, hm, avoid, 46, 16, tree_color, rock_color)]}
    if hint: game_root["children"].append(hint)
    rig = {"template": "StereoRig", "components": [{"type": "RigMount", "Mount": "Game/Player/Head", "Player": "Game/Player"}],
           "children": [{"name": "Head", "components": [{"type": "Camera", "clearFlags": "Skybox", "farClipPlane": 300}]},
                        # Deeper than a step of walking: the pointer's ray sees the controls that move
                        # with the player where the last physics step left them.
                        {"name": "Head/GazePointer", "components": [{"type": "GazePointer", "Depth": 0.15}]}]}
    resolve(game_root, "Game")
    with_animation(game_root)
    doc = {"objects": [{"name": "AllMaster", "components": [{"type": "AllMaster", "GS": "texts", "SDK": 0}]}, rig, game_root]}
    with open('assets/scenes/Wenmoor%d.json' % n, 'w') as f:
        json.dump(doc, f, indent=1, ensure_ascii=False); f.write('\n')

def with_animation(obj):
    # An animator plays its clips on the object's Animation; made at load, not mid-play.
    comps = obj.get("components", [])
    if any(c.get("type") == "Animator" for c in comps) and not any(c.get("type") == "Animation" for c in comps):
        comps.append({"type": "Animation", "playAutomatically": False})
    for ch in obj.get("children", []): with_animation(ch)

def resolve(obj, path):
    # "." and "./Child" in the mixes above name the object itself and its children.
    for c in obj.get("components", []):
        for k, v in c.items():
            if v == ".": c[k] = path
            elif isinstance(v, str) and v.startswith("./"): c[k] = path + v[1:]
    for ch in obj.get("children", []):
        resolve(ch, path + "/" + ch.get("name", ch.get("template", "")))

def atmosphere(top, horizon, fog, density=0.012):
    return {"skyTop": top, "skyHorizon": horizon, "fogColor": fog, "fogDensity": density}

def walker(missions, speed=6, gap=10):
    return {"type": "WenmoorPlayerController", "Speed": speed, "IndicatorGap": gap,
            "Missions": ["Game/Missions/" + m for m in missions]}

# ---- 2: the bee meadow: the gunner, the hive and its swarm, butterflies by the landing ----
def wenmoor2():
    rng = random.Random(2)
    hive = (18, 22)
    bees = []
    for i in range(6):
        a = i * math.pi / 3
        bees.append({"name": "Bee%d" % i, "layer": 8, "position": [hive[0] + 4 * math.cos(a), 0, hive[1] + 4 * math.sin(a)],
                     "components": [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                                    {"type": "SphereCollider", "isTrigger": True, "radius": 0.6},
                                    {"type": "WenmoorBee", "Player": "Game/Player", "Speed": 3.0 + 0.3 * i, "AllowTime": 2.0 + 0.4 * i,
                                     "HitSound": "Game/Hive/Sting"}],
                     "children": [{"name": "Model", "scale": [0.9, 0.9, 0.9], "components": [mesh("bee.gltf", emission="#3A3000FF"),
                                                                                       {"type": "Animation", "clip": "WenmoorBuzz"}]}]})
    hive_obj = {"name": "Hive", "position": at(*hive), "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [14, 8, 14], "center": [0, 3, 0]}, snap(),
        {"type": "BeeSpawner", "BeeKeper": "Game/Hive/Swarm", "Bees": ["Game/Hive/Swarm/Bee%d" % i for i in range(6)],
         "SwarmSound": "./Buzz", "GC": "Game", "Reward": 10, "ClearedSign": "./Cleared", "ClearedSound": "./Cheer"}],
        "children": [
            {"name": "Comb", "position": [0, 1.3, 0], "scale": [2.2, 2.6, 2.2], "components": [
                {"type": "MeshRenderer", "mesh": "Sphere", "color": "#E8B04Aff", "emission": "#3A2400FF"}, {"type": "BlobShadow"}]},
            {"name": "Door", "position": [0, 1.0, 1.05], "scale": [0.6, 0.6, 0.2], "components": [
                {"type": "MeshRenderer", "mesh": "Sphere", "color": "#3A2400ff"}]},
            {"name": "Swarm", "active": False, "position": [0, 2.5, 0], "children": [
                dict(b, position=[b["position"][0] - hive[0], 0, b["position"][2] - hive[1]]) for b in bees]},
            {"name": "Buzz", "components": [sound("engine_hum", 0.7)]},
            {"name": "Sting", "components": [sound("explosion", 0.8)]},
            {"name": "Sign", "position": [0, 5.5, -7.5], "rotation": [0, 0, 0], "components": text(3500, 0.14)},
            {"name": "Cleared", "active": False, "position": [0, 5.0, 0], "rotation": [0, 180, 0], "components": text(3510, 0.3, "#FFC857ff")},
            {"name": "Cheer", "components": [sound("pickup", 1.0)]}]}
    gunner = {"type": "WenmoorPlayerShooter", "Speed": 5}
    scene(2, (atmosphere("#3A6FD8", "#FFE3B0", "#FFE8C8"), ("#8CCB5A", "#C9A66B"), "#4FAF4A", "#B9B2D6",
              {"size": [400, 400], "color": "#4FC6E8CC", "deepColor": "#1F5FA8", "waveHeight": 0.1, "waveLength": 2.5}),
          (-12, -18), gunner, [], [hive_obj, butterflies("Butterflies", rng, ((-20, -4), (-28, -10), 6), 5, 3,
                                                                               ["#FFC857", "#FF7A45", "#FFFFFF"])],
          [(hive[0], hive[1], 10), (-12, -18, 6)], gunner=True,
          hint=sign("Hint", -12, -11, 3500, 3.4, size=0.32))

# ---- 4: the trap valley: two creatures, two traps sprung by gaze, keys for a door ----
def wenmoor4():
    spawnsA = [((-10, 10), [(-2, 12), (-16, 16)]), ((12, -14), [(4, -12), (18, -6)])]
    spawnsB = [((10, 16), [(-1, 12), (16, 22)]), ((-14, -12), [(3, -12), (-20, -4)])]
    traps = [trap("Trap1", -2, 12), trap("Trap2", 4, -12)]
    parts = [{"name": "Spawns", "children": spawn_points("Creature1", spawnsA) + spawn_points("Creature2", spawnsB)},
             {"name": "Creatures", "children": [enemy("Creature1", spawnsA, "Key1"), enemy("Creature2", spawnsB, "Key2")]},
             {"name": "Traps", "children": traps},
             gaze_button("Spring1", at(-2, 5.5, 32.4), 3506, "Game/Traps/Trap1", "WenmoorTrap.PlayTrap", 180),
             gaze_button("Spring2", at(4, -5.5, 32.4), 3506, "Game/Traps/Trap2", "WenmoorTrap.PlayTrap"),
             door("Gate", 0, 30, 3, 180),
             gaze_button("Knock", at(3.2, 27.5, 32.4), 3507, "Game/Gate", "DoorController.DoorExecution", 180),
             sign("Hint", 0, -16, 3501, 3.4, size=0.32)]
    # The door's third key lies in the open; the creatures' keys appear where they die.
    missions = [key("Key3", -22, -20), key("Key1", 0, 0, False), key("Key2", 0, 0, False), key("Chest", 0, 36)]
    missions[3] = {"name": "Goal", "position": at(0, 34), "components": [snap(1.0)]}
    # Until a creature drops one, the arrow leads to the first trap, where they fall.
    for m in missions[1:3]: m["position"] = at(-2, 12)
    scene(4, (atmosphere("#2C5FD6", "#BFD4FF", "#C9D8FF"), ("#6CBF5A", "#9A86B8"), "#3C9A50", "#A9B0D6",
              {"size": [400, 400], "color": "#47B8FFCC", "deepColor": "#1F4FA8", "waveHeight": 0.12, "waveLength": 2.5}),
          (0, -24), walker(["Key3", "Key1", "Key2", "Goal"]), missions, parts,
          [(0, 0, 26), (-22, -20, 3), (0, -24, 4)])

# ---- 5: the ride: a great bat flies the walker across the bay to the far hill ----
def wenmoor5():
    rng = random.Random(5)
    corki = {"name": "Corki", "position": at(-8, -10), "components": [
        snap(),
        {"type": "Animator", "parameters": ["trigger start"], "states": ["Perch", "Ride"], "clips": ["WenmoorCorkiPerch", "WenmoorCorkiRide"],
         "transitions": ["Perch -> Ride: start", "Ride -> Perch: done"]},
        {"type": "WenmoorCorki", "Player": "Game/Player", "PlayerController": "Game/Player", "PlayerPoint": "Game/Corki/Flyer/Seat",
         "CorkiAnimator": ".", "PlayerLandingPoint": "Game/Landing", "RideSound": "./Wind"},
        {"type": "corki_animation", "corki": "."}],
        "children": [
            {"name": "Flyer", "position": [0, 2.2, 0], "children": [
                {"name": "Model", "scale": [4, 4, 4], "components": [mesh("bat.gltf", emission="#20103AFF")]},
                {"name": "Seat", "position": [0, 1.6, -0.4]}]},
            {"name": "Perch", "position": [0, 0.1, 0], "rotation": [90, 0, 0], "components": [
                {"type": "ProceduralMesh", "shape": "Torus", "radius": 3.0, "thickness": 0.1, "segments": 36, "color": "#C38CFF"},
                {"type": "MeshRenderer", "emission": "#40206AFF"}]},
            {"name": "Wind", "components": [sound("engine_hum", 0.9)]}]}
    parts = [corki,
             gaze_button("Ride", at(-8, -4.5, 33.4), 3503, "Game/Corki", "WenmoorCorki.RideCorki", 180,
                         [{"target": "Game/Player", "call": "WenmoorPlayerController.ReachMission", "arg": 0}]),
             {"name": "Landing", "position": at(30, 28), "components": [snap(1.2)]},
             sign("Hint", -8, -20, 3504, 3.4, size=0.32),
             butterflies("Butterflies", rng, ((22, 40), (18, 36), 7), 6, 4, ["#7FD4FF", "#C38CFF", "#FFFFFF"])]
    missions = [{"name": "Perch", "position": at(-8, -10), "components": [snap(1.0)]},
                key("Key1", 34, 32), key("Key2", 24, 38), key("Key3", 38, 22)]
    # The keys lie close to the landing: a small gap keeps the arrow up there after the ride.
    scene(5, (atmosphere("#5A3FB8", "#FFB8A0", "#F0C8C8", 0.010), ("#7FB85A", "#B08A7A"), "#3F8F55", "#B8A0C8",
              {"size": [400, 400], "color": "#5AA8E8CC", "deepColor": "#2A3F98", "waveHeight": 0.14, "waveLength": 3}),
          (-8, -28), walker(["Perch", "Key1", "Key2", "Key3"], gap=4), missions, parts,
          [(-8, -10, 8), (30, 28, 14), (-8, -28, 4)])

# ---- 6: the gates: teleporter pads across the lakes, a pressure plate that opens a door ----
def wenmoor6():
    parts = [{"name": "Gates", "children": [
                teleporter("PadA", -14, -14, "Game/Gates/ArriveA"), {"name": "ArriveA", "position": at(24, 20), "components": [snap(1.0)]},
                teleporter("PadB", 28, 24, "Game/Gates/ArriveB"), {"name": "ArriveB", "position": at(-10, 20), "components": [snap(1.0)]}]},
             door("Vault", -10, 34, 3, 180),
             switch("Plate", -10, 28, "Game/Vault", "DoorController.DoorExecution"),
             sign("Hint", -14, -22, 3505, 3.4, size=0.32)]
    missions = [key("Key1", -14, -14), key("Key2", 30, 14), key("Key3", 28, 24),
                {"name": "Goal", "position": at(-10, 28), "components": [snap(1.0)]}]
    scene(6, (atmosphere("#1F4FA8", "#A0E0FF", "#B0E0F0"), ("#78C05A", "#7A86B8"), "#2F8F6A", "#A0B8D6",
              {"size": [400, 400], "color": "#3FD0E0CC", "deepColor": "#1A4F90", "waveHeight": 0.1, "waveLength": 2}),
          (-14, -30), walker(["Key1", "Key2", "Key3", "Goal"]), missions, parts,
          [(-14, -14, 4), (24, 20, 6), (-10, 28, 10), (-14, -30, 4)])

# ---- 7: the butterfly garden: three swarms over the flower beds, keys among them ----
def wenmoor7():
    rng = random.Random(7)
    parts = [butterflies("Garden", rng, ((-24, -6), (-6, 12), 5), 8, 3, ["#FFC857", "#FF7A45"]),
             butterflies("Orchard", rng, ((8, 26), (-20, -4), 5), 8, 4, ["#7FD4FF", "#FFFFFF"]),
             butterflies("Hill", rng, ((6, 22), (14, 30), 7), 8, 5, ["#C38CFF", "#FF9AC8"]),
             {"name": "Beds", "children": [
                 {"name": "Bed%d" % i, "position": at(x, z), "components": [
                     {"type": "ProceduralMesh", "shape": "RoundedBox", "size": [5, 0.4, 5], "color": c},
                     {"type": "MeshRenderer"}, snap(0.05)]} for i, (x, z, c) in enumerate(
                         [(-18, 0, "#FF9AC8"), (-10, 6, "#FFC857"), (16, -12, "#FFFFFF"), (14, 22, "#C38CFF")])]},
             door("Arbour", 0, 36, 3, 180),
             switch("Plate", 0, 30, "Game/Arbour", "DoorController.DoorExecution"),
             sign("Hint", -4, -21, 3508, 3.2, size=0.26)]
    missions = [key("Key1", -14, 4), key("Key2", 18, -12), key("Key3", 14, 22),
                {"name": "Goal", "position": at(0, 30), "components": [snap(1.0)]}]
    scene(7, (atmosphere("#4A8FE8", "#FFF0C8", "#FFF0D8", 0.010), ("#9AD05A", "#D0B87A"), "#5ABF4A", "#C8C0D8",
              {"size": [400, 400], "color": "#5AD8D0CC", "deepColor": "#2A6FA8", "waveHeight": 0.08, "waveLength": 2}),
          (-4, -26), walker(["Key1", "Key2", "Key3", "Goal"]), missions, parts,
          [(-14, 0, 14), (16, -12, 10), (14, 22, 10), (0, 32, 8), (-4, -26, 4)])

# ---- 8: the outpost: a creature, a trap sprung from a pressure plate, a pad to the peak ----
def wenmoor8():
    rng = random.Random(8)
    spawns = [((14, 0), [(6, 4), (20, 8)]), ((-16, 10), [(-8, 6), (-22, 16)])]
    parts = [{"name": "Spawns", "children": spawn_points("Creature1", spawns)},
             {"name": "Creatures", "children": [enemy("Creature1", spawns, "Key2")]},
             {"name": "Traps", "children": [trap("Trap1", 6, 4)]},
             switch("Plate", 6, -4, "Game/Traps/Trap1", "WenmoorTrap.PlayTrap"),
             {"name": "Gates", "children": [teleporter("PadA", -18, -16, "Game/Gates/Peak"),
                                            {"name": "Peak", "position": at(-24, 24), "components": [snap(1.0)]}]},
             butterflies("Butterflies", rng, ((-30, -18), (18, 30), 8), 5, 3, ["#FFC857", "#7FD4FF"]),
             sign("Hint", -9, -20, 3509, 3.4, size=0.32)]
    missions = [key("Key1", -18, -16), key("Key2", 6, 4, False), key("Key3", -22, 28)]
    scene(8, (atmosphere("#2A4FB8", "#FFC8A0", "#E8C8B8", 0.013), ("#6AB85A", "#A08A6A"), "#3A8A48", "#B0A8C0",
              {"size": [400, 400], "color": "#4AA8E0CC", "deepColor": "#1A3F88", "waveHeight": 0.16, "waveLength": 3}),
          (-10, -28), walker(["Key1", "Key3", "Key2"]), missions, parts,
          [(6, 4, 10), (-18, -16, 4), (-24, 26, 6), (-10, -28, 4), (14, 0, 4), (-16, 10, 4)])

for f in (wenmoor2, wenmoor4, wenmoor5, wenmoor6, wenmoor7, wenmoor8): f()
