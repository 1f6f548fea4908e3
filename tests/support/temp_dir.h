// A scratch directory per test, removed afterwards, with helpers to write files into it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app.h"
#include "support/assets.h"

namespace gz::test {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gazehub-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& rel) const { return path_ + "/" + rel; }
  /// Writes text to rel (creating folders) and returns the full path.
  std::string write(const std::string& rel, const std::string& text) const {
    const std::string p = file(rel);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  /// App options whose assets are the test data folder tests/data/<folder>.
  AppOptions appOptionsWithData(const std::string& folder) const {
    AppOptions o = appOptions();
    o.assetDir = std::string(GAZEHUB_TEST_DATA) + "/" + folder;
    return o;
  }
  /// App options whose assets are the shipped ones: real scenes, templates and demos.
  AppOptions appOptionsWithShippedAssets() const {
    AppOptions o = appOptions();
    o.assetDir = shippedAssets();
    return o;
  }
  /// App options for a test: a store in this directory, events in memory, a quiet log.
  AppOptions appOptions() const {
    AppOptions o;
    o.prefsPath = file("prefs.sqlite");
    o.eventsInMemory = true;
    o.quietLog = true;
    o.assetDir = path_;
    o.seed = 1;
    return o;
  }

 private:
  std::string path_;
};

/// True when a line of app's debug log contains part.
inline bool logged(App& app, const std::string& part) {
  for (const std::string& l : app.log().lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace gz::test
