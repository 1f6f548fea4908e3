// `gazehub run`: one scene, headless and deterministic, driven by an input file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace gz {

struct RunOptions {
  std::string scene;
  long frames = 600;
  double dt = 1.0 / 60.0;
  std::optional<uint64_t> seed;
  std::string prefsPath;
  std::string today;  ///< "YYYY-MM-DD"
  std::string inputPath;
  std::string dumpPath;
  std::string eventsPath;
  std::string screenshotPath;
  std::string assetDir;
  bool quiet = false;
  bool trace = false;  ///< print each action as it runs
};

/// Runs the scene; prints a summary to out and errors to err. Exit codes: 0 ok, 1 the run
/// failed (an action's path did not resolve, ...), 2 bad options or input file or scene.
int runHeadless(const RunOptions& o, std::ostream& out, std::ostream& err);

}  // namespace gz
