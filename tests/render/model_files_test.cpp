// Model files are read once per process and shared by every app: each app takes its own copy,
// its textures numbered after those it already has, and a file edited since is read again.
#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/core/file.h"
#include "engine/render/model.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

TEST(ModelFiles, AppsShareAReadFileWithTheirOwnTextureNumbersAndAnEditedFileIsReadAgain) {
  test::TempDir dir;
  std::string checker;
  ASSERT_TRUE(readFile(std::string(GAZEHUB_TEST_DATA) + "/render/models/checker.gltf", checker));
  dir.write("models/a.gltf", checker);
  dir.write("models/b.gltf", checker);

  App first(dir.appOptions());
  Models& mine = Models::of(first);
  const Model& a = mine.get("models/a.gltf");
  const Model& b = mine.get("models/b.gltf");
  ASSERT_FALSE(a.broken || b.broken) << a.error << b.error;
  ASSERT_EQ(a.parts.size(), 1u);
  ASSERT_EQ(b.parts.size(), 1u);
  EXPECT_EQ(a.parts[0].texture, 0);
  EXPECT_EQ(b.parts[0].texture, 1) << "the second file's texture comes after the first's";
  EXPECT_EQ(mine.textureCount(), 2);

  // Another app reads the files again from the process's copy, numbered from its own start.
  App second(dir.appOptions());
  const Model& b2 = Models::of(second).get("models/b.gltf");
  ASSERT_FALSE(b2.broken) << b2.error;
  EXPECT_EQ(b2.parts[0].texture, 0);
  EXPECT_EQ(b2.parts[0].mesh.vertices.size(), b.parts[0].mesh.vertices.size());
  EXPECT_EQ(b2.radius, b.radius);

  dir.write("models/b.gltf", "{ not a model");
  App third(dir.appOptions());
  const Model& edited = Models::of(third).get("models/b.gltf");
  EXPECT_TRUE(edited.broken) << "the edited file was read again, not taken from the first read";
  EXPECT_EQ(Models::of(third).textureCount(), 0);
}

}  // namespace
}  // namespace gz
