// Baked walking meshes: a launch reads the file made for its exact geometry, a file that is not
// whole is built over, and the shipped files are what a bake makes today.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/bake.h"
#include "app/boot.h"
#include "engine/app.h"
#include "engine/nav/nav.h"
#include "engine/nav/navmesh_build.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

namespace fs = std::filesystem;

/// Drops what the process kept, so the next build reads files or builds.
void forgetKept() {
  setBakedNavMeshesRead(false);
  setBakedNavMeshesRead(true);
}

/// A floor with a wall on it in a fresh app over dir; the app's mesh origin and polygons.
struct Floor {
  explicit Floor(const TempDir& dir) : app(dir.appOptions()) {
    for (auto [name, pos, size, walk] :
         {std::tuple{"Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20), true},
          std::tuple{"Wall", Vec3(0, 1.5f, 0), Vec3(1, 3, 8), false}}) {
      Object* o = app.world().create(name);
      o->setPosition(pos);
      app.world().beginConstruct();
      auto* b = o->add<BoxCollider>();
      b->size = size;
      b->walkable = walk;
      app.world().endConstruct();
    }
  }
  NavMeshWorld& nav() { return NavMeshWorld::of(app); }
  App app;
};

std::map<std::string, std::string> filesIn(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream f(e.path(), std::ios::binary);
    out[e.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  return out;
}

void writeKeptTo(void* dir, uint64_t hash, const unsigned char* bytes, int size, int polygons) {
  std::string error;
  EXPECT_TRUE(
      writeBakedNavMesh(*static_cast<std::string*>(dir), hash, bytes, size, polygons, error))
      << error;
}

TEST(NavMeshBake, AnyOneChangeToTheInputChangesItsHash) {
  // Sizes that end inside the hash's steps and between them: a change in any byte, a last one
  // included, must name another file.
  for (size_t triangles : {1u, 2u, 3u, 5u, 11u}) {
    SCOPED_TRACE(triangles);
    NavGeometry g;
    for (size_t t = 0; t < triangles; ++t) {
      for (int k = 0; k < 3; ++k) {
        const float v[] = {float(t) + float(k), 0.25f * float(k), 1.5f * float(t)};
        g.verts.insert(g.verts.end(), std::begin(v), std::end(v));
        g.tris.push_back(int(3 * t) + k);
      }
      g.walkable.push_back(uint8_t(t % 2));
    }
    const NavMeshBuildSettings st;
    const uint64_t h = navInputHash(g, st);
    EXPECT_EQ(navInputHash(g, st), h);
    auto changed = [&](auto edit) {
      NavGeometry c = g;
      NavMeshBuildSettings cs = st;
      edit(c, cs);
      return navInputHash(c, cs) != h;
    };
    EXPECT_TRUE(changed([](NavGeometry& c, auto&) { c.verts.back() += 1e-3f; }));
    EXPECT_TRUE(changed([](NavGeometry& c, auto&) { c.verts.front() = -c.verts.front() - 1; }));
    EXPECT_TRUE(changed([](NavGeometry& c, auto&) { std::swap(c.tris.front(), c.tris.back()); }));
    EXPECT_TRUE(changed([](NavGeometry& c, auto&) { c.walkable.back() ^= 1; }));
    EXPECT_TRUE(changed([](NavGeometry& c, auto&) { c.walkable.push_back(0); }));
    EXPECT_TRUE(changed([](auto&, NavMeshBuildSettings& cs) { cs.agentRadius += 0.01f; }));
  }
}

TEST(NavMeshBake, AWholeFileIsReadAndAnyOtherIsBuiltOver) {
  TempDir dir;
  forgetKept();
  int polygons = 0;
  {
    Floor f(dir);
    ASSERT_TRUE(f.nav().ensureBuilt());
    EXPECT_EQ(f.nav().origin(), NavMeshOrigin::Built);
    polygons = f.nav().polygonCount();
    std::string navDir = dir.file("navmesh");
    fs::create_directories(navDir);
    forEachKeptNavMesh(writeKeptTo, &navDir);
  }
  const auto files = filesIn(dir.file("navmesh"));
  ASSERT_EQ(files.size(), 1u);
  const std::string path = dir.file("navmesh/" + files.begin()->first);
  const std::string whole = files.begin()->second;
  // What each damage does to the file; only the whole file is read.
  struct Case {
    const char* what;
    std::string text;
    NavMeshOrigin origin;
  };
  std::string flippedPayload = whole, flippedHash = whole;
  flippedPayload[whole.size() - 7] ^= 0x40;
  flippedHash[20] ^= 0x01;  // inside the input hash of the header
  const Case cases[] = {
      {"whole", whole, NavMeshOrigin::Baked},
      {"cut short", whole.substr(0, whole.size() - 100), NavMeshOrigin::Built},
      {"a byte of the mesh changed", flippedPayload, NavMeshOrigin::Built},
      {"the header names another input", flippedHash, NavMeshOrigin::Built},
      {"only a header's worth", whole.substr(0, 40), NavMeshOrigin::Built},
      {"empty", "", NavMeshOrigin::Built},
  };
  for (const Case& c : cases) {
    forgetKept();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    Floor f(dir);
    ASSERT_TRUE(f.nav().ensureBuilt()) << c.what;
    EXPECT_EQ(f.nav().origin(), c.origin) << c.what;
    EXPECT_EQ(f.nav().polygonCount(), polygons) << c.what;
    std::vector<Vec3> corners;
    EXPECT_TRUE(f.nav().calculatePath(Vec3(-6, 0, 0), Vec3(6, 0, 0), corners)) << c.what;
    EXPECT_FALSE(logged(f.app, "error")) << c.what;
  }
  // A change of the geometry finds no file.
  forgetKept();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
  Floor moved(dir);
  moved.app.world().find("Wall")->setPosition(Vec3(1, 1.5f, 0));
  ASSERT_TRUE(moved.nav().ensureBuilt());
  EXPECT_EQ(moved.nav().origin(), NavMeshOrigin::Built);
}

// The shipped meshes are what `gazehub bake` writes from today's scenes and build code: a scene
// whose ground changed, or a change to the build, fails here until the bake is run again.
TEST(NavMeshBake, TheShippedFilesAreWhatABakeMakesNow) {
  TempDir dir;
  const std::string assets = dir.file("assets");
  fs::copy(shippedAssets(), assets, fs::copy_options::recursive);
  fs::remove_all(assets + "/navmesh");
  ASSERT_EQ(cmdBake(assets), 0);
  const auto made = filesIn(assets + "/navmesh");
  const auto shipped = filesIn(shippedAssets() + "/navmesh");
  EXPECT_FALSE(made.empty());
  for (const auto& [name, bytes] : made) {
    ASSERT_TRUE(shipped.count(name)) << name << " is not shipped: run `gazehub bake`";
    EXPECT_TRUE(shipped.at(name) == bytes) << name << " differs: run `gazehub bake`";
  }
  for (const auto& [name, bytes] : shipped)
    EXPECT_TRUE(made.count(name)) << name << " is built by no scene: run `gazehub bake`";
  // A launch of the walk game reads its mesh.
  forgetKept();
  TempDir store;
  auto app = makeApp(store.appOptionsWithShippedAssets());
  ASSERT_EQ(app->scenes().loadNow("5"), "");
  NavMeshWorld& nav = NavMeshWorld::of(*app);
  ASSERT_TRUE(nav.built());
  EXPECT_EQ(nav.origin(), NavMeshOrigin::Baked);
}

}  // namespace
}  // namespace gz::test
