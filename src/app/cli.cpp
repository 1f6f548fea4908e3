/*
 * Turns the words of the command line into one subcommand and hands its result back as the
 * process's exit code. cliMain chooses by the first word; it parses the arguments of bake and play
 * itself and passes the rest of the line to the other handlers, which therefore count their own
 * arguments from 0. Arguments are checked before the work starts, and a bad one ends in usageError
 * and code 2. Code 1 means that the request was understood but failed, as when a preference store
 * does not open or a soaked scene fails.
 */
#include "app/cli.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/bake.h"
#include "app/bench.h"
#include "app/boot.h"
#include "app/demo.h"
#include "app/runner.h"
#include "app/soak.h"
#include "app/window.h"
#include "engine/scene/scene_manager.h"
#include "engine/xr/xr.h"

namespace gz {

namespace {

// Printed to stdout by help and to stderr after a usage error. The text is not derived from the
// parsers below, so a new option or command has to be added here by hand.
const char* kUsage =
    "usage:\n"
    "  gazehub                      play, in a window (hub first); headless demo without a "
    "display\n"
    "  gazehub play [SCENE] [--no-vsync]   same, starting in SCENE; --no-vsync: frames\n"
    "                               as fast as they run, not at the display's rate\n"
    "  gazehub run SCENE [options]  headless, deterministic\n"
    "      --frames N  --dt SECONDS  --seed N  --prefs FILE  --today YYYY-MM-DD\n"
    "      --input FILE  --dump FILE  --events FILE  --screenshot FILE  --assets DIR  --quiet\n"
    "  gazehub prefs dump [--prefs FILE]   print the preference store as JSON\n"
    "  gazehub bench [CASE...]      benchmarks, one line per case; scene:NAME plays its demo,\n"
    "                               switch:NAME launches it from the hub, render:NAME draws it\n"
    "  gazehub soak [SCENE...] [--minutes M] [--seed N]   every scene by random input; fails\n"
    "      when a scene logs an error or its memory grows after the first minute\n"
    "  gazehub headset import PAYLOAD [--prefs FILE]   use a viewer's published profile\n"
    "  gazehub bake [--assets DIR]  writes the scenes' walking meshes to <assets>/navmesh/\n";

// Returns the exit code rather than exiting, so that a handler can leave with a plain return
// usageError(...).
int usageError(const std::string& msg) {
  std::cerr << "gazehub: " << msg << "\n" << kUsage;
  return 2;
}

// Accepts a whole decimal number or nothing: "12x" leaves *end at 'x', and "" leaves end equal to
// s. out is written only on success, so the caller's default survives a bad value.
bool parseLong(const char* s, long& out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would look like a failure.
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (errno || !end || *end || end == s) return false;
  out = v;
  return true;
}

// strtod also reads "nan" and "inf", so a true result does not mean a usable number. Range checks
// belong to the users of the value: runHeadless checks dt, cmdSoak checks the minutes.
bool parseDouble(const char* s, double& out) {
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (!end || *end || end == s) return false;
  out = v;
  return true;
}

// Fills RunOptions from the arguments and leaves the checks on the date and the size of dt to
// runHeadless. Options and the scene name may come in any order.
int cmdRun(int argc, char** argv) {
  RunOptions o;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again as a scene or an option.
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    // The one option without a value has to be tested before the general "--" branch, which would
    // swallow the argument after it.
    if (a == "--quiet") {
      o.quiet = true;
    } else if (a.rfind("--", 0) == 0) {
      // The value is fetched before the name is looked up, so an unknown option at the end of the
      // line is reported as lacking a value. The value may itself begin with a dash: "--seed -1"
      // gets as far as the sign check.
      if (!value(v)) return usageError(a + " needs a value");
      if (a == "--frames") {
        if (!parseLong(v, o.frames) || o.frames < 0) return usageError("--frames wants a count");
      } else if (a == "--dt") {
        if (!parseDouble(v, o.dt)) return usageError("--dt wants seconds");
      } else if (a == "--seed") {
        long s;
        // The seed is read as a long, so the largest one accepted is the largest long, not the
        // largest uint64_t.
        if (!parseLong(v, s) || s < 0) return usageError("--seed wants a non-negative integer");
        o.seed = uint64_t(s);
      } else if (a == "--prefs") {
        o.prefsPath = v;
      } else if (a == "--today") {
        o.today = v;
      } else if (a == "--input") {
        o.inputPath = v;
      } else if (a == "--dump") {
        o.dumpPath = v;
      } else if (a == "--events") {
        o.eventsPath = v;
      } else if (a == "--screenshot") {
        o.screenshotPath = v;
      } else if (a == "--assets") {
        o.assetDir = v;
      } else {
        return usageError("unknown option " + a);
      }
    } else if (o.scene.empty()) {
      o.scene = a;
    } else {
      return usageError("one scene only (got \"" + o.scene + "\" and \"" + a + "\")");
    }
  }
  if (o.scene.empty()) return usageError("run needs a scene name");
  return runHeadless(o, std::cout, std::cerr);
}

// Prints the entries as one JSON object, keyed by preference name, each with its type beside its
// value, so that an int 1 and a float 1 can be told apart.
int cmdPrefs(int argc, char** argv) {
  if (argc < 1 || std::strcmp(argv[0], "dump") != 0) return usageError("prefs knows: dump");
  AppOptions o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--prefs") == 0 && i + 1 < argc)
      o.prefsPath = argv[++i];
    else
      return usageError(std::string("unknown option ") + argv[i]);
  }
  // A dump only looks: a missing or damaged store is reported, never created or moved aside.
  Prefs prefs;
  std::string error;
  if (!prefs.openReadOnly(o.prefsPath.empty() ? Prefs::defaultPath(false) : o.prefsPath, error)) {
    std::cerr << "gazehub prefs dump: " << error << "\n";
    return 1;
  }
  nlohmann::json j = nlohmann::json::object();
  for (const Prefs::Entry& e : prefs.all()) {
    switch (e.type) {
      case Prefs::Type::Int:
        j[e.key] = {{"type", "int"}, {"value", e.i}};
        break;
      case Prefs::Type::Float:
        j[e.key] = {{"type", "float"}, {"value", e.f}};
        break;
      case Prefs::Type::String:
        j[e.key] = {{"type", "string"}, {"value", e.s}};
        break;
    }
  }
  // With the replace handler, bytes in a stored string that are not valid UTF-8 come out as the
  // replacement character; the default handler would throw and lose the whole dump.
  std::cout << j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return 0;
}

// Decodes a viewer's profile payload (or its URL) and makes it the remembered headset profile.
int cmdHeadset(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[0], "import") != 0)
    return usageError("headset knows: import PAYLOAD");
  std::string prefsPath;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--prefs") == 0 && i + 1 < argc)
      prefsPath = argv[++i];
    else
      return usageError(std::string("unknown option ") + argv[i]);
  }
  HeadsetProfile p;
  std::string error;
  // The payload is decoded before the store is opened, so a bad one leaves the saved profile
  // untouched.
  if (!profileFromPayload(argv[1], p, error)) {
    std::cerr << "gazehub: " << error << "; the headset profile stays as it was\n";
    return 2;
  }
  Prefs prefs;
  Log log;
  if (!prefs.open(prefsPath.empty() ? Prefs::defaultPath() : prefsPath, &log)) {
    std::cerr << "gazehub: cannot open the preference store\n";
    return 1;
  }
  // The profile is stored as JSON text under the kit's own key, and flushed before the message
  // below reports it.
  prefs.setString(StereoKit::kProfileKey, profileToJson(p));
  prefs.flush();
  std::cout << "headset profile \"" << p.name << "\" saved\n";
  return 0;
}

// Resolves every argument to a case first and runs them afterwards, so a misspelt name at the end
// of the line fails at once and not after minutes of measuring. Named cases run before scene
// cases: "render:A x" runs x first.
int cmdBench(int argc, char** argv) {
  // Cases on one scene, by prefix: scene:NAME, switch:NAME, render:NAME.
  struct SceneCase {
    const char* prefix;
    // Reports a failure through the second argument; an empty string there means that the result
    // counts.
    BenchResult (*run)(const std::string&, std::string&);
  };
  // Static because scenes keeps pointers to these entries. The order matters too: the default run
  // below uses entry 0, "scene:".
  static const SceneCase kSceneCases[] = {
      {"scene:", benchScene}, {"switch:", benchSwitch}, {"render:", benchRenderScene}};
  std::vector<const BenchCase*> chosen;
  std::vector<std::pair<const SceneCase*, std::string>> scenes;  // in the order asked
  for (int i = 0; i < argc; ++i) {
    const SceneCase* sc = nullptr;
    for (const SceneCase& c : kSceneCases)
      if (std::strncmp(argv[i], c.prefix, std::strlen(c.prefix)) == 0) sc = &c;
    if (sc) {
      // The scene name is what follows the prefix: "switch:Home" skips 7 characters and leaves
      // "Home".
      scenes.emplace_back(sc, argv[i] + std::strlen(sc->prefix));
      continue;
    }
    const BenchCase* found = nullptr;
    for (const BenchCase& c : benchCases())
      if (std::strcmp(c.name, argv[i]) == 0) found = &c;
    if (!found) {
      std::string names;
      for (const BenchCase& c : benchCases()) names += std::string(" ") + c.name;
      return usageError(std::string("unknown bench case \"") + argv[i] + "\"; cases:" + names +
                        " scene:<name> switch:<name> render:<name>");
    }
    chosen.push_back(found);
  }
  // With no arguments, all plain cases run, followed by the demo of each scene that demoScenes
  // finds.
  if (chosen.empty() && scenes.empty()) {
    for (const BenchCase& c : benchCases()) chosen.push_back(&c);
    for (const std::string& s : demoScenes(findAssetDir("")))  // every shipped game scene
      scenes.emplace_back(&kSceneCases[0], s);
  }
  // std::endl flushes after each case, so a finished result is visible while the next one is still
  // running.
  for (const BenchCase* c : chosen) std::cout << formatBench(c->run()) << std::endl;
  for (const auto& [sc, s] : scenes) {
    std::string error;
    const BenchResult r = sc->run(s, error);
    if (!error.empty()) {
      std::cerr << "gazehub bench: " << sc->prefix << s << ": " << error << "\n";
      return 2;
    }
    std::cout << formatBench(r) << std::endl;
  }
  return 0;
}

// Runs the scenes one after another and goes on after a failure, so that one run names all the bad
// scenes. Reports go to stdout, progress and failures to stderr.
int cmdSoak(int argc, char** argv) {
  SoakOptions o;
  std::vector<std::string> scenes;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--minutes" || a == "--seed") {
      if (i + 1 >= argc) return usageError(a + " needs a value");
      const char* v = argv[++i];
      long seed = 0;
      // Written as !(x > 0) because every comparison with NaN is false; x <= 0 would let "nan"
      // through.
      if (a == "--minutes" && (!parseDouble(v, o.minutes) || !(o.minutes > 0)))
        return usageError("--minutes wants a positive number");
      if (a == "--seed") {
        if (!parseLong(v, seed) || seed < 0)
          return usageError("--seed wants a non-negative integer");
        o.seed = uint64_t(seed);
      }
    } else if (a.rfind("--", 0) == 0) {
      return usageError("unknown option " + a);
    } else {
      scenes.push_back(a);
    }
  }
  if (scenes.empty()) scenes = soakScenes(findAssetDir(""));
  if (scenes.empty()) return usageError("no scenes to soak");
  std::vector<std::string> failed;
  for (const std::string& s : scenes) {
    std::cerr << "gazehub soak: " << s << " for " << o.minutes << " simulated minutes\n";
    const SoakReport r = soakScene(s, o);
    std::cout << formatSoak(r) << std::endl;
    if (!r.failure.empty()) {
      std::cerr << "gazehub soak: scene " << s << ": " << r.failure << "\n";
      failed.push_back(s);
    }
  }
  if (failed.empty()) return 0;
  std::string names;
  for (const std::string& s : failed) names += " " + s;
  std::cerr << "gazehub soak: failed:" << names << "\n";
  return 1;
}

// Opens a window when there is a display. Otherwise it runs the scene headless, with its demo
// input if there is one, and then renders the tour into the same temporary folder.
int cmdPlay(const std::string& scene, bool vsync) {
  if (displayAvailable()) {
    AppOptions ao;
    ao.headless = false;
    ao.backgroundLoads = true;  // a scene switch never holds up the frame
    auto app = makeApp(ao);
    WindowOptions wo;
    wo.firstScene = scene;
    wo.vsync = vsync;
    return runWindow(*app, wo);
  }
  // No display: say so, play a short headless demo and render a tour of the scenes offscreen.
  std::cout << "gazehub: no display found (DISPLAY and WAYLAND_DISPLAY are unset), so here is a\n"
               "headless demo of \""
            << scene << "\" instead; use `gazehub run` to script one.\n";
  RunOptions o;
  o.scene = scene;
  o.frames = 600;
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/gazehub-tour";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec) {
    o.dumpPath = dir + "/" + scene + "-dump.json";
    // A scripted demo must not spend the player's own bonuses: it gets a store of its own.
    o.prefsPath = dir + "/demo-prefs.sqlite";
    // The names with "-wal" and "-shm" are SQLite's side files. They go together with the
    // database, so that the demo starts from an empty store and no old log is left beside a new
    // file. Removing a file that does not exist is not an error.
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(o.prefsPath + suffix, ec);
  }
  AppOptions ao;
  const std::string demo = findAssetDir("") + "/demo/" + scene + ".json";
  if (std::filesystem::exists(demo)) {
    o.inputPath = demo;
    o.trace = true;
    std::cout << "playing the demo input " << demo << "\n";
  }
  // runHeadless makes its own App and has released it on return, so the tour below starts with a
  // fresh one. A failed demo skips the tour.
  const int code = runHeadless(o, std::cout, std::cerr);
  if (code != 0) return code;
  if (!o.dumpPath.empty()) std::cout << "state after 10 s: " << o.dumpPath << "\n";
  ao.quietLog = true;
  auto app = makeApp(ao);
  return runTour(*app, dir);
}

}  // namespace

int cliMain(int argc, char** argv) {
  if (argc < 2) return cmdPlay("Home", true);
  const std::string cmd = argv[1];
  if (cmd == "-h" || cmd == "--help" || cmd == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (cmd == "run") return cmdRun(argc - 2, argv + 2);
  if (cmd == "prefs") return cmdPrefs(argc - 2, argv + 2);
  if (cmd == "bench") return cmdBench(argc - 2, argv + 2);
  if (cmd == "soak") return cmdSoak(argc - 2, argv + 2);
  if (cmd == "headset") return cmdHeadset(argc - 2, argv + 2);
  if (cmd == "bake") {
    if (argc == 2) return cmdBake("");
    // Four arguments in all: the program, bake, --assets and the folder.
    if (argc == 4 && std::strcmp(argv[2], "--assets") == 0) return cmdBake(argv[3]);
    return usageError("bake takes only --assets DIR");
  }
  // "gazehub --no-vsync" is short for "gazehub play --no-vsync", so the option can stand in the
  // command's place and a scene may still follow it. If several scenes are given, the last one
  // wins.
  if (cmd == "play" || cmd == "--no-vsync") {
    std::string scene = "Home";
    bool vsync = cmd != "--no-vsync";
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], "--no-vsync") == 0)
        vsync = false;
      else if (argv[i][0] == '-')
        return usageError(std::string("unknown option ") + argv[i]);
      else
        scene = argv[i];
    }
    return cmdPlay(scene, vsync);
  }
  return usageError("unknown command \"" + cmd + "\"");
}

}  // namespace gz
