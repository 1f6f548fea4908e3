/*
 * Finds the demo files under an asset folder, loads them and plays one against an App. A caller
 * gets the path from demoPath, has loadDemo parse it and gives the actions to a DemoPlayer, whose
 * frame() then replaces the direct call to App::frame.
 */
#include "app/demo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app.h"
#include "engine/core/file.h"

namespace gz {

std::string demoPath(const std::string& assetDir, const std::string& scene) {
  const std::string p = assetDir + "/demo/" + scene + ".json";
  return std::filesystem::exists(p) ? p : std::string();
}

std::vector<std::string> demoScenes(const std::string& assetDir) {
  std::vector<std::string> out;
  std::error_code ec;
  // With ec given, a missing demo folder yields an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(assetDir + "/demo", ec)) {
    const std::filesystem::path p = e.path();
    if (p.extension() != ".json") continue;
    const std::string scene = p.stem().string();
    if (scene != "Home" && std::filesystem::exists(assetDir + "/scenes/" + scene + ".json"))
      out.push_back(scene);
  }
  // Directory order is unspecified; sorting keeps runs comparable.
  std::sort(out.begin(), out.end());
  return out;
}

bool loadDemo(const std::string& path, std::vector<InputAction>& out, std::string& error) {
  std::string text;
  if (!readFile(path, text)) return error = "cannot read the demo " + path, false;
  if (!parseInputScript(text, out, error)) return error = path + ": " + error, false;
  return true;
}

bool DemoPlayer::frame(float dt, std::string& error) {
  ranLast_ = 0;
  // The clock as this frame will leave it, counted from start_. At 1.00 s with dt 0.02 and scale 1
  // it is 1.02, so an action at 1.01 runs now; at scale 0 later actions wait.
  const double clockAfter = app_.time().time - start_ + double(dt) * app_.time().timeScale;
  // The 1e-9 absorbs rounding in the summed clock. Only the next action is looked at, so the list
  // has to be in time order.
  while (next_ < actions_.size() && actions_[next_].at <= clockAfter + 1e-9) {
    const InputAction& a = actions_[next_++];
    // Dumps are for people reproducing a run; a benchmark or tour writes no files.
    if (a.verb == InputAction::Verb::Dump) continue;
    ++ranLast_;
    if (!applyInputAction(app_, a, error)) {
      // next_ has already moved on, hence the minus one.
      error =
          "action " + std::to_string(next_ - 1) + " at " + std::to_string(a.at) + " s: " + error;
      return false;
    }
  }
  followLook(app_);
  app_.frame(dt);
  return true;
}

}  // namespace gz
