// The shipped model kit: what its generator writes today is what is shipped, every model loads
// with its faces turned outward, and the Showcase scene shows every one of them without errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/boot.h"
#include "engine/render/model.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

// The tests hold three things in step: the generator program's output, the .gltf files under
// assets/models, and the Showcase scene that places them. kitFiles() lists the shipped models
// afresh for each test, so a model added to the directory must also be generated, load cleanly and
// appear in the scene. The tests share no state but those files.
const std::string kAssets = std::string(GAZEHUB_TEST_DATA) + "/../../assets";

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> kitFiles() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kAssets + "/models"))
    if (e.path().extension() == ".gltf") names.push_back(e.path().filename().string());
  // Directory order is unspecified, so both lists are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ModelKit, GeneratorRewritesTheShippedFilesExactly) {
  TempDir dir;
  // The generator is expected beside the gazehub binary.
  const std::string kit =
      std::filesystem::path(GAZEHUB_BINARY).parent_path().string() + "/gazehub_kit";
  const std::string out = dir.file("kit");
  std::filesystem::create_directories(out);
  ASSERT_EQ(std::system((kit + " " + out + " > /dev/null").c_str()), 0);
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(out))
    made.push_back(e.path().filename().string());
  std::sort(made.begin(), made.end());
  // made takes every file written, so an output that is not a .gltf fails here too.
  EXPECT_EQ(made, kitFiles());
  for (const std::string& f : made)
    EXPECT_EQ(slurp(out + "/" + f), slurp(kAssets + "/models/" + f)) << f;
}

TEST(ModelKit, EveryModelLoadsWithItsFacesTurnedOutward) {
  TempDir dir;
  AppOptions o = dir.appOptions();
  o.assetDir = kAssets;
  App app(o);
  const std::vector<std::string> files = kitFiles();
  // With an empty list the loop below would pass without checking anything.
  ASSERT_GE(files.size(), 18u);
  for (const std::string& f : files) {
    const Model& m = Models::of(app).get("models/" + f);
    ASSERT_FALSE(m.broken) << f << ": " << m.error;
    // Each face's winding agrees with its vertices' normals (a mirrored part would not).
    size_t faces = 0, agree = 0;
    for (const ModelPart& p : m.parts)
      for (size_t t = 0; t + 2 < p.mesh.indices.size(); t += 3) {
        const MeshVertex &a = p.mesh.vertices[p.mesh.indices[t]],
                         &b = p.mesh.vertices[p.mesh.indices[t + 1]],
                         &c = p.mesh.vertices[p.mesh.indices[t + 2]];
        // The cross product points to the side the winding faces. For (0,0,0), (1,0,0), (0,1,0) it
        // is (0,0,1), and normals of (0,0,1) give a dot product of 3. Mirrored in x it becomes
        // (0,0,-1) and the product -3, so the face does not count as agreeing.
        const Vec3 n = cross(Vec3(b.px - a.px, b.py - a.py, b.pz - a.pz),
                             Vec3(c.px - a.px, c.py - a.py, c.pz - a.pz));
        // A triangle with almost no area has no usable direction.
        if (sqrLength(n) < 1e-12f) continue;
        ++faces;
        agree += dot(n, Vec3(a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz)) > 0;
      }
    EXPECT_EQ(agree, faces) << f;
  }
}

TEST(ModelKit, ShowcaseShowsEveryModelWithoutErrors) {
  TempDir dir;
  AppOptions o = dir.appOptions();
  o.assetDir = kAssets;
  // The scene carries gameplay diagnostics too: an app with every component class.
  const std::unique_ptr<App> made = makeApp(o);
  App& app = *made;
  ASSERT_EQ(app.scenes().loadNow("Showcase"), "");
  // Two seconds of game time, so errors raised while running are logged too.
  for (int i = 0; i < 120; ++i) app.frame(1.0f / 60);
  for (const std::string& l : app.log().lines()) EXPECT_EQ(l.find("error"), std::string::npos) << l;
  // The search includes both quotes, so a longer file name cannot stand in for a shorter one.
  const std::string scene = slurp(kAssets + "/scenes/Showcase.json");
  for (const std::string& f : kitFiles())
    EXPECT_NE(scene.find("\"models/" + f + "\""), std::string::npos)
        << f << " is not in the Showcase";
}

}  // namespace
}  // namespace gz::test
