// Demo scripts: each game scene ships assets/demo/<scene>.json, an input file that plays it as
// a person would. The scene benchmark and the headless tour play them.
#pragma once

#include <string>
#include <vector>

#include "app/input_script.h"

namespace gz {

class App;

/// The demo file of scene under assetDir ("" when there is none).
std::string demoPath(const std::string& assetDir, const std::string& scene);
/// The scenes under assetDir that ship a demo, the hub excepted, sorted.
std::vector<std::string> demoScenes(const std::string& assetDir);
/// Reads and checks a demo; false with error naming the file (and the action) when bad.
bool loadDemo(const std::string& path, std::vector<InputAction>& out, std::string& error);

/// Plays a demo frame by frame: actions run before the frame whose clock reaches them.
class DemoPlayer {
 public:
  /// Action times count from clockStart (the game clock when the scene began).
  DemoPlayer(App& app, std::vector<InputAction> actions, double clockStart = 0)
      : app_(app), actions_(std::move(actions)), start_(clockStart) {}
  /// Runs one frame of dt; false (with error) when an action failed.
  bool frame(float dt, std::string& error);
  /// Actions run in the last frame.
  int ranLastFrame() const { return ranLast_; }

 private:
  App& app_;
  std::vector<InputAction> actions_;
  double start_;
  size_t next_ = 0;
  int ranLast_ = 0;
};

}  // namespace gz
