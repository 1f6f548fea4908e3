// Shared set-up for render and interface tests: an app on tests/data/render with a scratch
// store, and an offscreen renderer when GL is available (tests skip without one).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/render/render_system.h"
#include "support/temp_dir.h"

namespace gz::test {

inline AppOptions renderAppOptions(const TempDir& dir) {
  AppOptions o;
  o.prefsPath = dir.file("prefs.sqlite");
  o.eventsInMemory = true;
  o.quietLog = true;
  o.assetDir = std::string(GAZEHUB_TEST_DATA) + "/render";
  o.seed = 1;
  return o;
}

/// Sets the app's screen to width x height pixels, landscape when wider than tall.
inline void setScreen(App& app, int width, int height) {
  app.screen().width = width;
  app.screen().height = height;
  app.screen().orientation = width > height ? Orientation::LandscapeLeft : Orientation::Portrait;
}

/// An RGBA image, top row first, with pixel access by (x, y from the top).
struct Image8 {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

}  // namespace gz::test
