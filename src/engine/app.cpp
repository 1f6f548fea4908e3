/*
 * Sets up one App, drives its frames and takes it down in order. The constructor finds the asset
 * directory, then connects the log, clock, preferences and analytics before composeEngine runs, so
 * the modules it installs find them configured. Each frame ticks the world and then closes the
 * input frame. Teardown empties the world before it flushes the preferences.
 */
#include "engine/app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "engine/compose.h"

namespace gz {

static bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string findAssetDir(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("GAZEHUB_ASSETS")) return env;
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    // readlink writes no terminating NUL, so the length comes from n. For /opt/g/bin/app the first
    // two candidates are /opt/g/bin/assets and /opt/g/bin/../assets.
    std::string dir(buf, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));
    for (const char* rel : {"/assets", "/../assets", "/../share/gazehub/assets"})
      if (isDir(dir + rel + "/scenes")) return dir + rel;
  }
#ifdef GAZEHUB_ASSET_DIR
  return GAZEHUB_ASSET_DIR;
#else
  return "assets";
#endif
}

App::App(AppOptions options)
    : options_(std::move(options)),
      random_(options_.seed ? Random(*options_.seed) : Random()),
      world_(this) {
  assetDir_ = findAssetDir(options_.assetDir);
  log_.setQuiet(options_.quietLog);
  world_.setLogSink([this](const std::string& m) { log_.error(m); });
  if (options_.today) clock_.setToday(*options_.today);
  prefs_.open(options_.prefsPath.empty() ? Prefs::defaultPath() : options_.prefsPath, &log_);
  if (!options_.eventsInMemory)
    analytics_.open(options_.eventsPath.empty() ? dataDirectory() + "/events.jsonl"
                                                : options_.eventsPath);
  composeEngine(*this);
  // The local push service registers at once; subscribers get the token when they subscribe.
  // Its own source keeps gameplay's seeded draws where they were.
  std::random_device rd;
  char token[40];
  std::snprintf(token, sizeof token, "local-%08x%08x", rd(), rd());
  push_.issueToken(token);
}

App::~App() {
  world_.setEndOfFrameHook({});
  // Objects go before the modules their components talk to.
  world_.clear();
  // Comes after the clear so that preferences changed while objects are destroyed are written too.
  prefs_.flush();
}

void App::frame(float dt) {
  world_.tick(dt);
  input_.endFrame();
}

}  // namespace gz
