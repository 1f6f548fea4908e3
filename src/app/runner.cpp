/*
 * Runs one scene without a window for a fixed number of frames and feeds it timed input. Options
 * and the input file are checked before the App is made, so bad ones return 2 before anything is
 * loaded. The frame loop then runs the actions by the game clock, and the dump, the screenshot and
 * a summary line follow it. An action or an output file that fails makes the result 1.
 */
#include "app/runner.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/boot.h"
#include "app/input_script.h"
#include "engine/core/file.h"
#include "engine/render/screenshot.h"
#include "engine/scene/dump.h"
#include "engine/scene/scene_manager.h"

namespace gz {

namespace {

bool writeDump(App& app, const std::string& path, std::ostream& err) {
  std::ofstream f(path);
  if (!f) {
    err << "gazehub run: cannot write the dump to " << path << "\n";
    return false;
  }
  f << dumpState(app) << "\n";
  return true;
}

}  // namespace

int runHeadless(const RunOptions& o, std::ostream& out, std::ostream& err) {
  AppOptions ao;
  ao.prefsPath = o.prefsPath;
  ao.seed = o.seed;
  ao.eventsPath = o.eventsPath;
  ao.assetDir = o.assetDir;
  ao.headless = true;
  ao.quietLog = o.quiet;
  if (!o.today.empty()) {
    Date d;
    if (!parseDate(o.today, d)) {
      err << "gazehub run: --today wants YYYY-MM-DD, got \"" << o.today << "\"\n";
      return 2;
    }
    ao.today = d;
  }
  // The negated form also rejects NaN, which would pass a test for dt <= 0 || dt > 1.
  if (!(o.dt > 0 && o.dt <= 1)) {
    err << "gazehub run: --dt wants seconds in (0, 1]\n";
    return 2;
  }
  if (o.frames < 0) {
    err << "gazehub run: --frames cannot be negative\n";
    return 2;
  }
  std::vector<InputAction> actions;
  if (!o.inputPath.empty()) {
    std::string text, e;
    if (!readFile(o.inputPath, text)) {
      err << "gazehub run: cannot read the input file " << o.inputPath << "\n";
      return 2;
    }
    if (!parseInputScript(text, actions, e)) {
      err << "gazehub run: " << o.inputPath << ": " << e << "\n";
      return 2;
    }
  }

  auto app = makeApp(ao);
  if (std::string e = app->scenes().loadNow(o.scene); !e.empty()) {
    err << "gazehub run: " << e << "\n";
    return 2;
  }
  size_t next = 0;
  int code = 0;
  // Traces the action before running it, so the last line shown names the one that failed. A
  // failure sets code, which ends the frame loop.
  auto runAction = [&](size_t i) {
    if (o.trace)
      out << "  at " << actions[i].at << " s: " << describeAction(actions[i]) << std::endl;
    std::string e;
    if (applyInputAction(*app, actions[i], e)) return true;
    err << "gazehub run: action " << i << " at " << actions[i].at << " s: " << e << "\n";
    code = 1;
    return false;
  };
  for (long f = 0; f < o.frames && !app->application().quitRequested() && !code; ++f) {
    // Input runs before the frame whose game clock reaches its time; a dump after it, so it
    // shows the state at that time.
    const double clockAfter = app->time().time + o.dt * app->time().timeScale;
    // A dump at the head of the list stops this loop, so actions after it wait for their turn.
    // With dt 0.5 and a key and a dump both at 0.5, the key runs first, the frame takes the clock
    // to 0.5, and then the dump is written.
    while (next < actions.size() && actions[next].at <= clockAfter + 1e-9 &&
           actions[next].verb != InputAction::Verb::Dump)
      if (!runAction(next++)) break;
    // The break above leaves only the inner loop; this one keeps the frame from running after a
    // failed action.
    if (code) break;
    followLook(*app);
    app->frame(float(o.dt));
    while (next < actions.size() && actions[next].verb == InputAction::Verb::Dump &&
           actions[next].at <= app->time().time + 1e-9)
      if (!runAction(next++)) break;
  }
  // The final dump and screenshot are still written after a failed action, when the state is of
  // most use.
  if (!o.dumpPath.empty() && !writeDump(*app, o.dumpPath, err)) code = code ? code : 1;
  if (!o.screenshotPath.empty()) {
    std::string e;
    if (writeScreenshot(*app, o.screenshotPath, e)) {
      out << "screenshot=" << o.screenshotPath << "\n";
    } else {
      err << "gazehub run: screenshot: " << e << "\n";
      code = code ? code : 1;
    }
  }
  if (o.trace) {
    out << "saved preferences now:";
    for (const Prefs::Entry& e : app->prefs().all()) {
      out << " " << e.key << "=";
      if (e.type == Prefs::Type::Int)
        out << e.i;
      else if (e.type == Prefs::Type::Float)
        out << e.f;
      else
        out << '"' << e.s << '"';
    }
    out << "\n";
  }
  out << "scene=" << app->scenes().activeSceneName() << " frames=" << app->time().frameCount
      << " time=" << app->time().time << " objects=" << app->world().objectCount()
      << (app->application().quitRequested() ? " quit=1" : "") << "\n";
  // Comes last, so that preferences changed during the run are written out before the App goes.
  app->prefs().flush();
  return code;
}

}  // namespace gz
