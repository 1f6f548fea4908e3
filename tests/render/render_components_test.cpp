// Render components without GL: visibility to cameras, viewports, shared materials,
// particles and trails, and the components as scene files make them.
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "render/render_fixture.h"

namespace gz::test {
namespace {

class RenderComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>(dir_.appOptions());
    setScreen(*app_, 1280, 720);
    camObj_ = app_->world().create("Cam");
    cam_ = camObj_->add<Camera>();  // at the origin looking along +z, 60 degrees high
  }
  MeshRenderer* mesh(const Vec3& at, float scale = 1) {
    Object* o = app_->world().create("Body");
    o->setLocalPosition(at);
    o->setLocalScale(Vec3(scale));
    return o->add<MeshRenderer>();
  }
  TempDir dir_;
  std::unique_ptr<App> app_;
  Object* camObj_ = nullptr;
  Camera* cam_ = nullptr;
};

TEST_F(RenderComponents, VisibleOnlyInsideAnEnabledCamerasViewVolume) {
  struct Case {
    Vec3 at;
    float scale;
    bool visible;
  } cases[] = {
      {{0, 0, 5}, 1, true},         // straight ahead
      {{0, 0, -5}, 1, false},       // behind
      {{12, 0, 5}, 1, false},       // far off to the side (half width at 5 m is about 5.1 m)
      {{5.5f, 0, 5}, 1, true},      // just outside, but its bounds reach in
      {{0, 0, 0.1f}, 0.1f, false},  // nearer than the near plane
      {{0, 0, 1500}, 1, false},     // beyond the far plane
      {{0, 4, 5}, 1, false},        // above the top (half height at 5 m is about 2.9 m)
  };
  for (const Case& c : cases) {
    MeshRenderer* m = mesh(c.at, c.scale);
    EXPECT_EQ(m->isVisible(), c.visible) << c.at.x << "," << c.at.y << "," << c.at.z;
    app_->world().destroy(&m->object());
    app_->world().flushDestroys();
  }
  // Nothing is visible to a camera that is off, or to one that does not draw its layer.
  MeshRenderer* m = mesh(Vec3(0, 0, 5));
  EXPECT_TRUE(m->isVisibleTo(*cam_));
  m->object().setLayer(3);
  cam_->cullingMask = ~(1 << 3);
  EXPECT_FALSE(m->isVisible());
  cam_->cullingMask = -1;
  cam_->setEnabled(false);
  EXPECT_FALSE(m->isVisible());
  cam_->setEnabled(true);
  m->setEnabled(false);
  EXPECT_FALSE(m->isVisible());
  m->setEnabled(true);
  m->object().setActive(false);
  EXPECT_FALSE(m->isVisible());
}

TEST_F(RenderComponents, SplitViewportsNarrowEachCamerasView) {
  // Half the screen wide: 640 x 720 pixels, so the view is narrower than it is tall.
  cam_->viewport = Vec4(0, 0, 0.5f, 1);
  EXPECT_NEAR(cam_->aspect(), 640.0f / 720.0f, 1e-5f);
  const Vec3 centre = cam_->worldToViewportPoint(Vec3(0, 0, 10));
  EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
  EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
  EXPECT_NEAR(centre.z, 10, 1e-4f);
  // The right edge at 10 m: tan(30) * 10 * aspect.
  const float edge = std::tan(30 * kDeg2Rad) * 10 * cam_->aspect();
  EXPECT_NEAR(cam_->worldToViewportPoint(Vec3(edge, 0, 10)).x, 1.0f, 1e-4f);
  // x is to the right: the engine's axes are not mirrored on screen.
  EXPECT_GT(cam_->worldToViewportPoint(Vec3(1, 0, 10)).x, 0.5f);
  EXPECT_GT(cam_->worldToViewportPoint(Vec3(0, 1, 10)).y, 0.5f);
  // A body at 6 m just beside the narrow view's edge is out of it, though a full-width view sees
  // it.
  MeshRenderer* m = mesh(Vec3(std::tan(30 * kDeg2Rad) * 6 * cam_->aspect() + 1.2f, 0, 6));
  EXPECT_FALSE(m->isVisible());
  cam_->viewport = Vec4(0, 0, 1, 1);
  EXPECT_TRUE(m->isVisible());
}

TEST_F(RenderComponents, MainCameraPrefersTheTaggedOne) {
  Object* other = app_->world().create("Other");
  other->add<Camera>();
  EXPECT_EQ(Camera::main(*app_), cam_);
  other->setTag("MainCamera");
  EXPECT_EQ(Camera::main(*app_), other->get<Camera>());
  other->setActive(false);
  EXPECT_EQ(Camera::main(*app_), cam_);
}

TEST_F(RenderComponents, SharedMaterialRecoloursEveryRendererThatNamesIt) {
  MeshRenderer* a = mesh(Vec3(0, 0, 5));
  MeshRenderer* b = mesh(Vec3(1, 0, 5));
  MeshRenderer* own = mesh(Vec3(2, 0, 5));
  a->material = b->material = "WorldMat";
  own->color = Color{0, 1, 0, 1};
  EXPECT_EQ(a->sharedMaterial(), nullptr);  // not made yet: drawn with its own colour
  Material& m = Materials::of(*app_).get("WorldMat");
  EXPECT_EQ(&Materials::of(*app_).get("WorldMat"), &m);
  m.color = Color{117 / 255.0f, 202 / 255.0f, 0.6f, 1};
  EXPECT_EQ(a->drawColor(), m.color);
  EXPECT_EQ(b->drawColor(), m.color);
  EXPECT_EQ(own->drawColor(), (Color{0, 1, 0, 1}));
  // Another material by name switches the renderer over.
  Materials::of(*app_).get("Red").color = Color{1, 0, 0, 1};
  a->material = "Red";
  EXPECT_EQ(a->drawColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(b->drawColor(), m.color);
}

TEST_F(RenderComponents, ParticlesEmitFromAPoolAndDieAfterTheirLifetime) {
  Object* o = app_->world().create("Blast");
  o->setLocalPosition(Vec3(0, 2, 0));
  auto* ps = o->add<ParticleSystem>();  // woken at once: its pool is made here
  ps->stop();
  ps->clear();
  ps->maxParticles = 30;
  ps->startLifetime = 0.5f;
  ps->gravityModifier = 1;
  ps->emit(20);
  EXPECT_EQ(ps->particleCount(), 20);
  ps->emit(100);  // the pool holds as many as it was made with (100 by default)
  EXPECT_EQ(ps->particleCount(), 100);
  app_->frame(0.1f);
  app_->frame(0.1f);
  // Gravity pulls them down from their start.
  float meanVy = 0;
  for (int i = 0; i < ps->particleCount(); ++i) meanVy += ps->particles()[size_t(i)].velocity.y;
  EXPECT_LT(meanVy / float(ps->particleCount()), -0.5f);
  for (int i = 0; i < 5; ++i) app_->frame(0.1f);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(RenderComponents, ParticlesFollowTheirEmissionRateAndLeaveGameplayRandomAlone) {
  TempDir other;
  App reference(other.appOptions());
  const float want = reference.random().range(0.0f, 1.0f);

  Object* o = app_->world().create("Sparks");
  auto* ps = o->add<ParticleSystem>();
  ps->emissionRate = 20;
  ps->startLifetime = 5;
  for (int i = 0; i < 60; ++i) app_->frame(1.0f / 60);
  EXPECT_NEAR(ps->particleCount(), 20, 1);
  ps->stop();
  for (int i = 0; i < 60; ++i) app_->frame(1.0f / 60);
  EXPECT_NEAR(ps->particleCount(), 20, 1);  // stopped: no more, the living ones stay
  EXPECT_EQ(app_->random().range(0.0f, 1.0f), want)
      << "particles drew from the app's random source";
}

TEST_F(RenderComponents, TrailsRecordMovementAndForgetOldPoints) {
  Object* o = app_->world().create("Bullet");
  auto* tr = o->add<TrailRenderer>();
  tr->time = 1;
  tr->minVertexDistance = 0.1f;
  for (int i = 0; i < 10; ++i) {
    o->setLocalPosition(Vec3(0, 0, float(i)));
    app_->frame(0.05f);
  }
  EXPECT_EQ(tr->pointCount(), 10u);
  EXPECT_EQ(tr->point(9).position, Vec3(0, 0, 9));
  app_->frame(0.05f);  // standing still adds nothing
  EXPECT_EQ(tr->pointCount(), 10u);
  for (int i = 0; i < 20; ++i) app_->frame(0.05f);
  EXPECT_EQ(tr->pointCount(), 0u);  // all faded, and a still object adds none
  o->setLocalPosition(Vec3(5, 0, 0));
  app_->frame(0.05f);
  tr->clear();
  EXPECT_EQ(tr->pointCount(), 0u);
}

TEST(RenderSceneFiles, ComponentsComeFromScenesByClassAndFieldName) {
  TempDir dir;
  dir.write("scenes/Rig.json", R"({"objects": [
    {"name": "Left", "position": [0, 1, -5], "components": [{"type": "Camera", "fieldOfView": 70,
      "viewport": [0.15, 0, 0.35, 1], "clearFlags": "SolidColor", "clearColor": "#102030", "depth": 1}]},
    {"name": "Mat", "components": [{"type": "MaterialAsset", "materialName": "WorldMat", "color": [1, 0, 0, 1]}]},
    {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "Capsule", "material": "WorldMat"}]},
    {"name": "Banner", "components": [{"type": "TextMesh", "text": "3", "anchor": "LowerCenter", "characterSize": 0.2}]},
    {"name": "Bar", "components": [{"type": "SpriteRenderer", "size": [2, 0.2], "pivot": [0, 0.5]}]}
  ]})");
  App app(dir.appOptions());
  ASSERT_EQ(app.scenes().loadNow("Rig"), "");
  Camera* cam = app.world().find("Left")->get<Camera>();
  EXPECT_EQ(cam->fieldOfView, 70);
  EXPECT_EQ(cam->viewport, Vec4(0.15f, 0, 0.35f, 1));
  EXPECT_EQ(cam->clearFlags, Camera::ClearFlags::SolidColor);
  EXPECT_NEAR(cam->clearColor.b, 0x30 / 255.0f, 1e-6f);
  MeshRenderer* box = app.world().find("Box")->get<MeshRenderer>();
  EXPECT_EQ(box->mesh, PrimitiveMesh::Capsule);
  EXPECT_EQ(box->drawColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(app.world().find("Banner")->get<TextMesh>()->anchor, TextAnchor::LowerCenter);
  EXPECT_EQ(app.world().find("Bar")->get<SpriteRenderer>()->size, Vec2(2, 0.2f));
  // Headless: no renderer is installed and frames run without GL.
  EXPECT_EQ(RenderSystem::of(app), nullptr);
  app.frame(1.0f / 60);
}

TEST(RenderSceneFiles, UnknownMeshNameNamesFileObjectAndField) {
  TempDir dir;
  dir.write(
      "scenes/Bad.json",
      R"({"objects": [{"name": "Rock", "components": [{"type": "MeshRenderer", "mesh": "Cone"}]}]})");
  App app(dir.appOptions());
  const std::string e = app.scenes().loadNow("Bad");
  EXPECT_NE(e.find("Bad.json"), std::string::npos) << e;
  EXPECT_NE(e.find("Rock"), std::string::npos) << e;
  EXPECT_NE(e.find("mesh"), std::string::npos) << e;
  EXPECT_NE(e.find("Cone"), std::string::npos) << e;
  EXPECT_NE(e.find("Capsule"), std::string::npos) << e;  // the names it could have been
}

}  // namespace
}  // namespace gz::test
