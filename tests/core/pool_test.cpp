/*
 * Runs ObjectPool in an App whose template and scene are JSON files written to a temporary
 * directory. The tests take a pool from filling, through reuse in the order of making, to
 * replacing a destroyed member, a missing template and prewarming.
 */
#include "engine/core/pool.h"

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

class PoolTest : public ::testing::Test {
 protected:
  PoolTest() {
    dir.write("templates/Shot.json", R"({"name": "Shot", "children": [{"name": "Tip"}]})");
    dir.write("scenes/Range.json", R"({"objects": [{"name": "Gun"}]})");
    app = std::make_unique<App>(dir.appOptions());
    EXPECT_EQ(app->scenes().loadNow("Range"), "");
  }
  // Counts roots only: a pool given no parent adds one per Shot, and the Tip child inside each
  // Shot is not counted.
  size_t objectCount() { return app->world().roots().size(); }
  test::TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(PoolTest, FillsThenReusesTheOldestFirst) {
  Object* gun = app->world().find("Gun");
  ObjectPool pool("Shot", 3, gun);
  std::vector<Object*> made;
  for (int i = 0; i < 3; ++i)
    made.push_back(pool.take(app->world(), Vec3(float(i), 0, 0), identityQuat()));
  EXPECT_EQ(gun->childCount(), 3u);
  // Full: the next takes come back in the order they were made, whatever their state.
  made[1]->setActive(false);
  // The second round shows that the order wraps from made[2] back to made[0]; made[1], switched
  // off above, must come back active.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3; ++i) {
      Object* o = pool.take(app->world(), Vec3(9, 0, 0), identityQuat());
      EXPECT_EQ(o, made[i]);
      EXPECT_TRUE(o->activeSelf());
      EXPECT_NEAR(o->position().x, 9, 1e-6f);
    }
  EXPECT_EQ(gun->childCount(), 3u) << "no object is made once the pool is full";
}

TEST_F(PoolTest, RemakesADestroyedObjectAndReportsABadTemplate) {
  ObjectPool pool("Shot", 2);
  Object* a = pool.take(app->world(), Vec3(0), identityQuat());
  pool.take(app->world(), Vec3(0), identityQuat());
  app->world().destroy(a);
  // Destruction waits for the end of a frame, so without this one the pool would still find the
  // old object alive.
  app->frame(1.0f / 60);
  Object* again = pool.take(app->world(), Vec3(0), identityQuat());
  ASSERT_NE(again, nullptr);
  // Both places were filled, so the third take falls on place 0, the one whose object died.
  EXPECT_EQ(pool.at(0), again);

  ObjectPool broken("NoSuchTemplate", 2);
  EXPECT_EQ(broken.take(app->world(), Vec3(0), identityQuat()), nullptr);
  EXPECT_TRUE(test::logged(*app, "NoSuchTemplate"));
}

TEST_F(PoolTest, PrewarmMakesEverythingUpFrontAndInactive) {
  ObjectPool pool("Shot", 4);
  const size_t before = objectCount();
  pool.prewarm(app->world());
  EXPECT_EQ(objectCount(), before + 4);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(pool.at(i)->activeSelf());
  EXPECT_EQ(pool.take(app->world(), Vec3(0), identityQuat()), pool.at(0));
  EXPECT_EQ(objectCount(), before + 4);
}

}  // namespace
}  // namespace gz
