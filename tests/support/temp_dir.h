// A scratch directory per test, removed afterwards, with helpers to write files into it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app.h"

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

}  // namespace gz::test
