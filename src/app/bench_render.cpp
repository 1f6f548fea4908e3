// Render benchmarks. render: a game-sized scene (about 300 primitives, some moving, two cameras in
// split viewports, a canvas with text, 3D text and particles); world: a game world of terrain,
// sky, water, fog and 300 kit models. Both drawn offscreen at 1280 x 720.
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "app/bench.h"
#include "app/boot.h"
#include "engine/render/atmosphere.h"
#include "engine/render/procedural.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"

namespace gz {

namespace {

/// Circles its object about the scene's centre and spins it, like a game's moving props.
class BenchOrbiter : public Component {
 public:
  // Angle per second of the orbit; the spin runs at three times this, so 20 gives a spin of 60.
  float speed = 20;
  void Update() override {
    const float dt = world().time().deltaTime;
    Object& o = object();
    // Turning the position about the up axis keeps its height and its distance from the centre, so
    // a prop stays on the ring it was placed on.
    o.setLocalPosition(angleAxis(speed * dt, kUp) * o.localPosition());
    o.setLocalRotation(o.localRotation() * angleAxis(speed * 3 * dt, Vec3(0.3f, 1, 0)));
  }
  static void reflect(ClassBuilder<BenchOrbiter>& c) { c.field("speed", &BenchOrbiter::speed); }
};

/// Writes the frame number into a label, as a score or timer display does.
class BenchCounter : public Component {
 public:
  Ref<Text> label;
  int frames = 0;
  void Update() override {
    // "Score " takes six characters and a positive int at most ten digits, so 32 bytes leave room
    // for the terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, "Score %d", ++frames);
    if (Text* t = label.get()) t->text.assign(buf);  // fits the string's own storage: no allocation
  }
  static void reflect(ClassBuilder<BenchCounter>& c) { c.field("frames", &BenchCounter::frames); }
};

// Creates the object and fills in its RectTransform before returning, so callers add an Image or
// Text to a node whose layout is already set.
Object* uiNode(App& app, const char* name, Object* parent, Vec2 aMin, Vec2 aMax, Vec2 pos,
               Vec2 size) {
  Object* o = app.world().create(name, parent);
  auto* rt = o->add<RectTransform>();
  rt->anchorMin = aMin;
  rt->anchorMax = aMax;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return o;
}

// Builds the scene that openRenderBench uses when it is given no builder. The component types are
// registered and the named materials coloured first; the renderers further down refer to those
// materials by name.
void buildScene(App& app) {
  World& w = app.world();
  app.registry().add<BenchOrbiter, Component>("BenchOrbiter");
  app.registry().add<BenchCounter, Component>("BenchCounter");
  Materials::of(app).get("Ground").color = Color{0.25f, 0.4f, 0.3f, 1};
  Materials::of(app).get("Props").color = Color{0.9f, 0.55f, 0.2f, 1};

  Object* sun = w.create("Sun");
  sun->setLocalEulerAngles(Vec3(50, -30, 0));
  sun->add<Light>();
  for (int i = 0; i < 2; ++i) {
    Object* cam = w.create(i == 0 ? "LeftCam" : "RightCam");
    cam->setLocalPosition(Vec3(i == 0 ? -0.3f : 0.3f, 6, -22));
    cam->setLocalEulerAngles(Vec3(14, 0, 0));
    auto* c = cam->add<Camera>();
    // The two cameras stand 0.6 apart with the same tilt, and each fills one half of the screen's
    // width.
    c->viewport = i == 0 ? Vec4(0, 0, 0.5f, 1) : Vec4(0.5f, 0, 0.5f, 1);
    c->farClipPlane = 200;
  }
  Object* ground = w.create("Ground");
  ground->setLocalScale(Vec3(6, 1, 6));
  ground->add<MeshRenderer>()->mesh = PrimitiveMesh::Plane;
  ground->get<MeshRenderer>()->material = "Ground";

  // 300 props on rings around the centre, half of them boxes (the games' bricks, crates and
  // walls), the rest round; one in three moves.
  const PrimitiveMesh kinds[] = {PrimitiveMesh::Cube, PrimitiveMesh::Sphere,
                                 PrimitiveMesh::Cube, PrimitiveMesh::Cylinder,
                                 PrimitiveMesh::Cube, PrimitiveMesh::Capsule};
  for (int i = 0; i < 300; ++i) {
    Object* o = w.create("Prop");
    // Ten radii from 3.0 to 22.8, with the angle growing by 37 per prop so that props on one ring
    // spread out. Prop 13 gets radius 9.6 and angle 481.
    const float ring = 3.0f + float(i % 10) * 2.2f, ang = float(i) * 37.0f;
    o->setLocalPosition(angleAxis(ang, kUp) * Vec3(0, 0.6f, ring));
    o->setLocalScale(Vec3(0.7f));
    auto* mr = o->add<MeshRenderer>();
    mr->mesh = kinds[i % 6];
    // Every fourth prop, 75 in all, shares one material. Their indices are even, so by the kinds
    // table they are all cubes. The rest get their own colour from the two remainders, at most 35
    // different ones.
    if (i % 4 == 0)
      mr->material = "Props";
    else
      mr->color =
          Color{0.3f + 0.7f * float(i % 7) / 6.0f, 0.4f, 0.9f - 0.6f * float(i % 5) / 4.0f, 1};
    // The index is a multiple of three here, so i % 9 is 0, 3 or 6 and the speeds are 10, 19 and
    // 28.
    if (i % 3 == 0) o->add<BenchOrbiter>()->speed = 10.0f + float(i % 9) * 3;
  }
  Object* banner = w.create("Banner");
  banner->setLocalPosition(Vec3(0, 4, 0));
  auto* tm = banner->add<TextMesh>();
  tm->text = "<b>LEVEL 3</b>  <color=#ffcc33>GO!</color>";
  tm->characterSize = 0.8f;
  Object* sparks = w.create("Sparks");
  sparks->setLocalPosition(Vec3(0, 1, 0));
  sparks->setLocalEulerAngles(Vec3(-90, 0, 0));
  auto* ps = sparks->add<ParticleSystem>();
  ps->emissionRate = 40;
  ps->startColor = Color{1, 0.8f, 0.3f, 1};

  Object* canvas = w.create("Canvas");
  canvas->add<Canvas>()->referenceResolution = Vec2(1280, 720);
  Object* top = uiNode(app, "Top", canvas, Vec2(0, 1), Vec2(1, 1), Vec2(0, -40), Vec2(-40, 60));
  top->add<Image>()->color = Color{0, 0, 0, 0.5f};
  top->get<Image>()->cornerRadius = 12;
  // Latin, Chinese and Cyrillic text together make the canvas draw glyphs from three scripts.
  const char* labels[] = {"Gems 420", "Score 0", "时间 00:30", "Жизни 3", "Niveau 3"};
  Text* score = nullptr;
  for (int i = 0; i < 5; ++i) {
    // Each label is anchored to one fifth of the bar's width; label 1 spans 0.2 to 0.4.
    Object* l = uiNode(app, "Label", top, Vec2(float(i) / 5, 0), Vec2(float(i + 1) / 5, 1),
                       Vec2(0, 0), Vec2(0, 0));
    auto* t = l->add<Text>();
    t->text = labels[i];
    // As large as BenchCounter's buffer, so rewriting the score each frame does not grow the
    // string and add allocations to the measured frames.
    t->text.reserve(32);
    t->fontSize = 30;
    // Index 1 is "Score 0", the label that BenchCounter rewrites; the other four keep their text.
    if (i == 1) score = t;
  }
  Object* bar =
      uiNode(app, "Bar", canvas, Vec2(0.5f, 0), Vec2(0.5f, 0), Vec2(0, 40), Vec2(400, 24));
  auto* img = bar->add<Image>();
  img->type = Image::Type::Filled;
  img->fillMethod = Image::FillMethod::Horizontal;
  img->fillAmount = 0.6f;
  img->cornerRadius = 12;
  Object* counter = w.create("Counter");
  counter->add<BenchCounter>()->label = Ref<Text>(score);
}

/// A game world: terrain, sky with its sun, fog, a lake, trees and rocks, and 300 kit models
/// (a third of them moving, each moving one with a blob shadow), seen by one camera.
void buildWorld(App& app) {
  World& w = app.world();
  app.registry().add<BenchOrbiter, Component>("BenchOrbiter");
  RenderSettings& look = RenderSettings::of(app);
  look.fogDensity = 0.012f;
  look.fogColor = Color{0.79f, 0.85f, 1, 1};
  Object* sun = w.create("Sun");
  sun->setLocalEulerAngles(Vec3(32, -35, 0));
  sun->add<Light>();
  Object* cam = w.create("Camera");
  cam->setLocalPosition(Vec3(0, 7, -26));
  cam->setLocalEulerAngles(Vec3(14, 0, 0));
  cam->add<Camera>()->farClipPlane = 300;
  // Places one procedural object. Shape, size and seed are set between beginConstruct and
  // endConstruct together with the renderer; the returned mesh lets the caller set further fields,
  // as the terrain does below.
  auto shape = [&](const char* name, ProceduralParams::Shape kind, const Vec3& at, const Vec3& size,
                   int seed) {
    Object* o = w.create(name);
    o->setLocalPosition(at);
    w.beginConstruct();
    auto* pm = o->add<ProceduralMesh>();
    pm->shape = kind;
    pm->size = size;
    pm->seed = seed;
    o->add<MeshRenderer>();
    w.endConstruct();
    return pm;
  };
  ProceduralMesh* ground =
      shape("Terrain", ProceduralParams::Shape::Terrain, Vec3(0, -4.6f, 20), Vec3(140, 9, 120), 7);
  ground->segments = 56;
  ground->frequency = 3.5f;
  ground->color = Color{0.37f, 0.75f, 0.35f, 1};
  Object* lake = w.create("Lake");
  lake->setLocalPosition(Vec3(0, -0.3f, 24));
  lake->add<WaterPlane>()->size = Vec2(140, 120);
  for (int i = 0; i < 20; ++i) {
    // Two rows of ten: x runs from -40 to 41 in steps of 9, and the integer division i / 10 picks
    // z 30 or 42. Item 13 stands at x -13, z 42.
    const float x = -40 + float(i % 10) * 9, z = 30 + float(i / 10) * 12;
    // Multiples of three become rocks, which makes 7 rocks and 13 trees. Seeds cycle through 1 to
    // 4, so there are at most eight different shape and seed pairs.
    shape(i % 3 ? "Tree" : "Rock",
          i % 3 ? ProceduralParams::Shape::Tree : ProceduralParams::Shape::Rock, Vec3(x, 1, z),
          i % 3 ? Vec3(2, 4, 2) : Vec3(1.4f, 1, 1.2f), i % 4 + 1);
  }
  const char* kit[] = {"bat",     "creature", "bee",    "butterfly",  "gun",    "car",
                       "plane",   "boat",     "rocket", "chest",      "key",    "gem",
                       "diamond", "door",     "switch", "teleporter", "pillar", "brick"};
  for (int i = 0; i < 300; ++i) {
    Object* o = w.create("Model");
    // Twelve radii from 3 to 25, and below them three heights: 0.4, 1.2 and 2.0. Model 50 gets
    // radius 7, angle 1850 and height 2.0.
    const float ring = 3.0f + float(i % 12) * 2.0f, ang = float(i) * 37.0f;
    o->setLocalPosition(angleAxis(ang, kUp) * Vec3(0, 0.4f + float(i % 3) * 0.8f, ring));
    o->setLocalScale(Vec3(0.8f));
    auto* mr = o->add<MeshRenderer>();
    // The divisor must equal the length of kit. With 300 models the first twelve names are used 17
    // times and the last six 16 times.
    mr->model = std::string("models/") + kit[i % 18] + ".gltf";
    // Movers have an index divisible by three, so they all sit at the lowest height, 0.4, and use
    // only every third kit name, starting with "bat".
    if (i % 3 == 0) {
      o->add<BenchOrbiter>()->speed = 10.0f + float(i % 9) * 3;
      o->add<BlobShadow>()->radius = 0.5f;
    }
  }
}

}  // namespace

// The order matters to builders: the screen size is set first, then the renderer is created and
// installed, and only then does the builder run, so it finds both in place. If creation fails,
// nothing is built.
RenderSystem* openRenderBench(App& app, const char* name, void (*build)(App&)) {
  app.screen().width = 1280;
  app.screen().height = 720;
  app.screen().orientation = Orientation::LandscapeLeft;
  std::string error;
  auto renderer = RenderSystem::createOffscreen(app, 1280, 720, error);
  if (!renderer) {
    std::fprintf(stderr, "bench %s: %s\n", name, error.c_str());
    return nullptr;
  }
  RenderSystem& rs = RenderSystem::install(app, std::move(renderer));
  (build ? build : buildScene)(app);
  return &rs;
}

namespace {

/// Draws the scene build makes at 1280 x 720 for 300 frames, after a warm-up.
BenchResult drawBench(const char* name, void (*build)(App&)) {
  BenchResult r;
  {
    auto app = makeApp(benchOptions(name));
    RenderSystem* installed = openRenderBench(*app, name, build);
    // Without GL the result carries just the name and a skipped mark; its figures stay at zero.
    if (!installed) {
      r.name = name;
      r.extra = "skipped=no-gl";
      return r;
    }
    RenderSystem& rs = *installed;
    // Each frame waits for the GPU, as a presented frame would.
    auto frame = [&] {
      app->frame(1.0f / 60);
      rs.finish();
    };
    for (int i = 0; i < 60; ++i) frame();  // warm-up: glyphs, pools and buffers settle
    // The measured time includes the wait in finish, so it covers the GPU's work as well as the
    // CPU's.
    r = measureFrames(name, 300, frame);
    char buf[160];
    // The rate is derived from the mean frame time: 4000 microseconds per frame prints as
    // fps=250.0. The counters are read here while the App and its renderer still exist.
    std::snprintf(buf, sizeof buf, "fps=%.1f draw_calls=%d instances=%d quads=%d",
                  1e6 / r.usPerFrame, rs.stats().drawCalls, rs.stats().instances, rs.stats().quads);
    r.extra = buf;
  }
  removeBenchScratch(name);
  return r;
}

}  // namespace

BenchResult benchWorld() {
  return drawBench("world", buildWorld);
}

BenchResult benchRender() {
  return drawBench("render", buildScene);
}

}  // namespace gz
