// Atmospheres of one scene stack: the last one switched on shows, and when it goes the one
// before it comes back (a scene moving between areas, each with its own sky and fog); the
// defaults return only when none is left.
#include <gtest/gtest.h>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/render/atmosphere.h"
#include "engine/render/render_scene.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

TEST(AtmosphereStack, TheLastOnShowsAndTheOneBeforeComesBack) {
  TempDir dir;
  auto app = makeApp(dir.appOptions());
  World& w = app->world();
  auto area = [&](const char* name, float fog) {
    Object* o = w.create(name);
    w.beginConstruct();
    o->add<Atmosphere>()->fogDensity = fog;
    w.endConstruct();
    return o;
  };
  const float defaults = RenderSettings{}.fogDensity;
  Object* lobby = area("Lobby", 0.01f);
  Object* lap = area("Lap", 0.03f);
  app->frame(1.0f / 60);
  const float& fog = RenderSettings::of(*app).fogDensity;
  EXPECT_FLOAT_EQ(fog, 0.03f);
  lap->setActive(false);
  app->frame(1.0f / 60);
  EXPECT_FLOAT_EQ(fog, 0.01f) << "the lobby's air again, not the defaults";
  lap->setActive(true);
  lobby->setActive(false);  // an earlier one going leaves the one in use
  app->frame(1.0f / 60);
  EXPECT_FLOAT_EQ(fog, 0.03f);
  lap->setActive(false);
  app->frame(1.0f / 60);
  EXPECT_FLOAT_EQ(fog, defaults);
}

}  // namespace
}  // namespace gz::test
