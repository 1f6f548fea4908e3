// Every shipped scene and template loads and runs headless with a clean log, so broken
// content fails CI. The files are listed when the test runs: a new one is covered at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/boot.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

constexpr int kFrames = 300;

std::vector<std::string> stems(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(findAssetDir("") + "/" + folder))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

/// The error lines of app's log.
std::vector<std::string> errors(App& app) {
  std::vector<std::string> out;
  for (const std::string& l : app.log().lines())
    if (l.rfind("error:", 0) == 0) out.push_back(l);
  return out;
}

/// A fresh app on the shipped assets, with every gameplay class, its store in dir.
std::unique_ptr<App> shippedApp(const test::TempDir& dir) {
  AppOptions o = dir.appOptions();
  o.assetDir = findAssetDir("");
  o.today = Date{2026, 12, 22};
  return makeApp(o);
}

void run(App& app) {
  for (int i = 0; i < kFrames; ++i) app.frame(1.0f / 60);
}

TEST(ShippedContent, EverySceneLoadsAndRunsWithACleanLog) {
  const std::vector<std::string> scenes = stems("scenes");
  ASSERT_FALSE(scenes.empty()) << "no scenes found under " << findAssetDir("");
  for (const std::string& name : scenes) {
    SCOPED_TRACE("scene " + name);
    test::TempDir dir;
    auto app = shippedApp(dir);
    EXPECT_EQ(app->scenes().loadNow(name), "");
    run(*app);
    EXPECT_EQ(errors(*app), std::vector<std::string>{});
  }
}

TEST(ShippedContent, EveryTemplateInstantiatesIntoAnEmptySceneAndRuns) {
  const std::vector<std::string> templates = stems("templates");
  ASSERT_FALSE(templates.empty());
  for (const std::string& name : templates) {
    SCOPED_TRACE("template " + name);
    test::TempDir dir;
    auto app = shippedApp(dir);
    EXPECT_NE(app->scenes().instantiate(name), nullptr);
    run(*app);
    EXPECT_EQ(errors(*app), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace gz
