// The look of game worlds through real GL: glTF models (texture, node subsets, the magenta box
// for files that cannot be used), procedural terrain and torus, the sky with its sun, fog, water,
// and per-renderer emission that keeps the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/render/atmosphere.h"
#include "engine/render/model.h"
#include "engine/render/procedural.h"
#include "engine/render/render.h"
#include "render/render_fixture.h"

namespace gz::test {
namespace {

struct Rgb {
  int r, g, b;
};

class RenderLook : public ::testing::Test {
 protected:
  static constexpr int kW = 320, kH = 240;
  void SetUp() override {
    app_ = std::make_unique<App>(renderAppOptions(dir_));
    setScreen(*app_, kW, kH);
    std::string error;
    renderer_ = RenderSystem::createOffscreen(*app_, kW, kH, error);
    if (!renderer_) GTEST_SKIP() << "no GL through EGL surfaceless: " << error;
  }
  /// A camera at pos looking along yaw (degrees about y) and pitch, clearing to the sky.
  Camera* camera(const Vec3& pos, float yaw = 0, float pitch = 0) {
    Object* o = app_->world().create("Cam");
    o->setPosition(pos);
    o->setLocalEulerAngles(Vec3(pitch, yaw, 0));
    return o->add<Camera>();
  }
  MeshRenderer* model(const std::string& file, const Vec3& pos, const std::string& node = "") {
    Object* o = app_->world().create("Model");
    o->setPosition(pos);
    auto* mr = o->add<MeshRenderer>();
    mr->model = file;
    mr->node = node;
    return mr;
  }
  Object* procedural(ProceduralParams::Shape shape, const Vec3& pos) {
    Object* o = app_->world().create("Shape");
    o->setPosition(pos);
    app_->world().beginConstruct();
    o->add<ProceduralMesh>()->shape = shape;
    o->add<MeshRenderer>();
    app_->world().endConstruct();
    return o;
  }
  void unlitWhite(MeshRenderer* mr) {
    Material& m = Materials::of(*app_).get("Unlit");
    m.unlit = true;
    mr->material = "Unlit";
  }
  void shoot() {
    app_->frame(1.0f / 60);
    renderer_->render();
    ASSERT_TRUE(renderer_->readPixels(px_));
  }
  Rgb at(int x, int y) const {
    const uint8_t* p = &px_[(size_t(y) * kW + size_t(x)) * 4];
    return Rgb{p[0], p[1], p[2]};
  }
  bool errorMentions(const std::string& a, const std::string& b) const {
    for (const auto& l : app_->log().lines())
      if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    return false;
  }
  TempDir dir_;
  std::unique_ptr<App> app_;
  std::unique_ptr<RenderSystem> renderer_;
  std::vector<uint8_t> px_;
};

bool near(const Rgb& c, int r, int g, int b, int tol = 12) {
  return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

TEST_F(RenderLook, TexturedModelShowsItsTexelsTheRightWayRound) {
  // The quad faces glTF's +z; seen from the front, its texture reads as drawn: red, green on
  // top, blue, yellow below. The same from a text file and from a binary one.
  for (const char* file : {"models/checker.gltf", "models/checker.glb"}) {
    SCOPED_TRACE(file);
    SetUp();
    camera(Vec3(0, 0, 1.2f), 180);
    unlitWhite(model(file, Vec3(0)));
    shoot();
    const int dx = kW / 8, dy = kH / 6;
    auto show = [&](int x, int y) {
      const Rgb c = at(x, y);
      return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    EXPECT_TRUE(near(at(kW / 2 - dx, kH / 2 - dy), 255, 0, 0)) << show(kW / 2 - dx, kH / 2 - dy);
    EXPECT_TRUE(near(at(kW / 2 + dx, kH / 2 - dy), 0, 255, 0)) << show(kW / 2 + dx, kH / 2 - dy);
    EXPECT_TRUE(near(at(kW / 2 - dx, kH / 2 + dy), 0, 0, 255));
    EXPECT_TRUE(near(at(kW / 2 + dx, kH / 2 + dy), 255, 255, 0));
    EXPECT_EQ(renderer_->stats().instances, 1);
    EXPECT_FALSE(errorMentions(file, "magenta"));
  }
}

TEST_F(RenderLook, ModelThatCannotBeUsedIsAMagentaBoxAndANamedError) {
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {{"models/missing.gltf", "missing.gltf"},
                        {"models/not_json.gltf", "not_json.gltf"},
                        {"models/bad_index.gltf", "index 9"},
                        // a count of 2^62 + 3 once wrapped the bounds check round
                        {"models/huge_count.gltf", "no readable POSITION"},
                        // each node lists the next twice: one triangle 2^24 times
                        {"models/doubling_nodes.gltf", "more than 65536 node instances"},
                        {"models/huge_texture.gltf", "16000x16000 pixels, past the 4096"},
                        {"models/image_past_buffer.glb", "runs past the end of its buffer"},
                        {"models/checker.gltf#", "no node"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetUp();
    camera(Vec3(0, 0, -3));
    std::string file = c.file, node;
    if (file.back() == '#') file.pop_back(), node = "Nope";
    MeshRenderer* mr = model(file, Vec3(0), node);
    unlitWhite(mr);
    shoot();
    EXPECT_TRUE(errorMentions(file, c.says));
    EXPECT_TRUE(errorMentions(file, "magenta box"));
    EXPECT_TRUE(near(at(kW / 2, kH / 2), 255, 0, 255)) << at(kW / 2, kH / 2).g;
  }
}

TEST_F(RenderLook, NodeOfAModelDrawsInItsOwnSpaceWithOrWithoutItsChildren) {
  // The kit's creature: its head is a node of its own for a weak-point collider; the chest's
  // lid is a child node a game draws (and opens) on an object of its own.
  Models& models = Models::of(*app_);
  const std::string kit = "../../../assets/models/";
  const Model& whole = models.get(kit + "creature.gltf");
  const Model& head = models.get(kit + "creature.gltf", "Head");
  ASSERT_FALSE(whole.broken) << whole.error;
  ASSERT_FALSE(head.broken) << head.error;
  EXPECT_LT(head.radius, 0.6f);  // about the head's own origin, not the model's
  EXPECT_GT(whole.radius, 1.0f);
  auto vertices = [](const Model& m) {
    size_t n = 0;
    for (const ModelPart& p : m.parts) n += p.mesh.vertices.size();
    return n;
  };
  const Model& chest = models.get(kit + "chest.gltf", "Chest");
  const Model& box = models.get(kit + "chest.gltf", "Chest", false);
  const Model& lid = models.get(kit + "chest.gltf", "Lid");
  ASSERT_FALSE(box.broken || lid.broken);
  EXPECT_EQ(vertices(box) + vertices(lid), vertices(chest));
  EXPECT_GT(vertices(lid), 0u);
}

TEST_F(RenderLook, TorusTerrainAndSkyWithItsSun) {
  RenderSettings& rs = RenderSettings::of(*app_);
  rs.skyTop = Color{0, 0, 1, 1};
  rs.skyHorizon = Color{0, 0, 1, 1};
  rs.sunColor = Color{1, 1, 0, 1};
  rs.sunSize = 0.1f;
  Object* sun = app_->world().create("Sun");
  sun->setLocalEulerAngles(Vec3(0, 180, 0));  // light travels along -z: the sun is ahead (+z)
  sun->add<Light>();
  camera(Vec3(0, 0, -6), 0, 0);
  Object* ring = procedural(ProceduralParams::Shape::Torus, Vec3(-1.6f, 0, 0));
  ring->get<ProceduralMesh>()->color = Color{1, 0.5f, 0, 1};
  unlitWhite(ring->get<MeshRenderer>());
  ring->get<MeshRenderer>()->material.clear();
  ring->get<MeshRenderer>()->color = Color{1, 1, 1, 1};
  Materials::of(*app_).get("Ring").unlit = true;
  ring->get<MeshRenderer>()->material = "Ring";
  Object* ground = procedural(ProceduralParams::Shape::Terrain, Vec3(0, -3, 10));
  auto* pm = ground->get<ProceduralMesh>();
  pm->size = Vec3(40, 1, 40);
  pm->color = Color{0, 1, 0, 1};
  pm->secondColor = Color{0, 1, 0, 1};
  shoot();
  int rx, ry;
  auto screen = [&](const Vec3& p, int& x, int& y) {
    const Vec3 v = Camera::main(*app_)->worldToViewportPoint(p);
    x = int(v.x * kW);
    y = kH - 1 - int(v.y * kH);
  };
  screen(Vec3(-1.6f, 0.5f, 0), rx, ry);  // on the ring (radius 0.5)
  EXPECT_TRUE(near(at(rx, ry), 255, 128, 0, 20)) << at(rx, ry).r << "," << at(rx, ry).g;
  screen(Vec3(-1.6f, 0, 0), rx, ry);  // through its hole: sky
  EXPECT_LT(at(rx, ry).r, 60);
  EXPECT_GT(at(rx, ry).b, 150);
  const Rgb low = at(kW / 2, kH - 4);  // the ground: lit green
  EXPECT_GT(low.g, 80);
  EXPECT_LT(low.r, 60);
  // The sun straight ahead, above the ground's far edge: yellow on the blue sky.
  screen(Vec3(0, 0, 1000), rx, ry);
  const Rgb s = at(rx, ry - 1);
  EXPECT_GT(s.r, 200);
  EXPECT_GT(s.g, 200);
}

TEST_F(RenderLook, FogFadesDistantThingsToItsColour) {
  RenderSettings& rs = RenderSettings::of(*app_);
  rs.fogColor = Color{1, 1, 1, 1};
  camera(Vec3(0, 0, -5));
  Object* box = app_->world().create("Box");
  box->setPosition(Vec3(0, 0, 60));
  box->setLocalScale(Vec3(20));
  auto* mr = box->add<MeshRenderer>();
  mr->color = Color{0, 0, 0, 1};
  shoot();
  const Rgb clear = at(kW / 2, kH / 2);
  rs.fogDensity = 0.03f;
  shoot();
  const Rgb foggy = at(kW / 2, kH / 2);
  EXPECT_LT(clear.r, 40);
  EXPECT_GT(foggy.r, 200);  // 1 - exp(-(65 * 0.03)^2) ~ 0.98
}

TEST_F(RenderLook, WaterIsDrawnAndItsWavesMove) {
  camera(Vec3(0, 3, -8), 0, 20);
  Object* lake = app_->world().create("Lake");
  auto* water = lake->add<WaterPlane>();
  water->color = Color{0.1f, 0.4f, 0.9f, 1};
  water->deepColor = Color{0.1f, 0.4f, 0.9f, 1};
  shoot();
  const Rgb c = at(kW / 2, kH * 3 / 4);
  EXPECT_GT(c.b, c.r + 60);
  const float h0 = water->surfaceHeight(1, 2);
  for (int i = 0; i < 20; ++i) app_->frame(1.0f / 60);
  EXPECT_NE(water->surfaceHeight(1, 2), h0);
  EXPECT_LE(std::fabs(h0), water->waveHeight);
}

TEST_F(RenderLook, EmissionPerRendererKeepsOneDraw) {
  camera(Vec3(0, 0, -6));
  Materials::of(*app_).get("Shared").color = Color{0.2f, 0.2f, 0.2f, 1};
  MeshRenderer* a = nullptr;
  for (int i = 0; i < 2; ++i) {
    Object* o = app_->world().create("Cube");
    o->setPosition(Vec3(i == 0 ? -1.5f : 1.5f, 0, 0));
    auto* mr = o->add<MeshRenderer>();
    mr->material = "Shared";
    if (i == 0) a = mr;
  }
  shoot();
  const int draws = renderer_->stats().drawCalls;
  const Rgb before = at(kW / 2 - kW / 5, kH / 2);
  a->emission = Color{0.8f, 0, 0, 1};  // a hit flash on one of them
  shoot();
  EXPECT_EQ(renderer_->stats().drawCalls, draws);
  EXPECT_GT(at(kW / 2 - kW / 5, kH / 2).r, before.r + 120);
  EXPECT_TRUE(near(at(kW / 2 + kW / 5, kH / 2), before.r, before.g, before.b, 3));
}

TEST_F(RenderLook, SeeThroughMeshesBlendOverTheSky) {
  // The sky fills what no opaque mesh covered; things that blend come after it, not under it.
  RenderSettings& rs = RenderSettings::of(*app_);
  rs.skyTop = rs.skyHorizon = rs.skyGround = Color{0, 0, 1, 1};
  rs.sunSize = 0;
  camera(Vec3(0, 0, -4));
  Object* glass = app_->world().create("Glass");
  auto* mr = glass->add<MeshRenderer>();
  Materials::of(*app_).get("Glass") =
      Material{"Glass", Color{1, 0, 0, 0.5f}, Color{0, 0, 0, 1}, true};
  mr->material = "Glass";
  shoot();
  EXPECT_TRUE(near(at(kW / 2, kH / 2), 128, 0, 128, 16))
      << at(kW / 2, kH / 2).r << "," << at(kW / 2, kH / 2).b;
}

TEST(RenderLookEs, EveryShaderBuildsAndDrawsUnderOpenGlEs) {
  // The phone and browser path: the same shaders as GLSL ES 3.00.
  setenv("GAZEHUB_GL", "es", 1);
  TempDir dir;
  App app(renderAppOptions(dir));
  std::string error;
  auto r = RenderSystem::createOffscreen(app, 64, 64, error);
  unsetenv("GAZEHUB_GL");
  if (!r && error.find("EGL") != std::string::npos) GTEST_SKIP() << error;
  ASSERT_TRUE(r) << error;
  EXPECT_NE(r->description().find("OpenGL ES"), std::string::npos) << r->description();
  Object* cam = app.world().create("Cam");
  cam->setPosition(Vec3(0, 2, 6));
  cam->setLocalEulerAngles(Vec3(15, 180, 0));  // facing the textured quad's front
  cam->add<Camera>();
  app.world().create("Lake")->add<WaterPlane>();
  Object* m = app.world().create("Model");
  m->setPosition(Vec3(0, 1, 0));
  m->add<MeshRenderer>()->model = "models/checker.gltf";
  RenderSettings::of(app).fogDensity = 0.01f;
  app.frame(1.0f / 60);
  r->render();
  std::vector<uint8_t> px;
  EXPECT_TRUE(r->readPixels(px));
  EXPECT_GE(r->stats().drawCalls, 3);  // meshes, sky, water
}

}  // namespace
}  // namespace gz::test
