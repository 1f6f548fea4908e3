// The browser front end: the window loop run once per animation frame, with the phone's
// touch screen, orientation and motion sensors, the page's history as the back key and the
// store on the browser's storage. The page's own script (page.js) does what needs a user
// gesture or a browser event; this side keeps the app's state.
//
// The page's query: scene=NAME today=YYYY-MM-DD seed=N input=URL (fetched by the page before
// start) dt=SECONDS frames=N headset=PAYLOAD-OR-URL bench=CASE[,CASE...]
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/cli.h"
#include "app/input_script.h"
#include "app/window.h"
#include "engine/app.h"
#include "engine/core/file.h"
#include "engine/math/math.h"
#include "engine/scene/dump.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "engine/xr/xr.h"
#include "shared/text_table.h"

namespace gz {

namespace {

constexpr const char* kStore = "/data/prefs.sqlite";
constexpr const char* kEvents = "/data/events.jsonl";
constexpr const char* kInputFile = "/page-input.json";

// Texts the page shows in the player's language, from the hub's table.
constexpr int kTurnPhoneText = 4000;
constexpr int kNoStorageText = 4001;

EM_JS(char*, gz_page_query, (), {
  const q = location.search;
  const n = lengthBytesUTF8(q) + 1;
  const p = _malloc(n);
  stringToUTF8(q, p, n);
  return p;
});
EM_JS(int, gz_page_storage_ok, (), { return Module.gzPage.storageOk ? 1 : 0; });
EM_JS(void, gz_page_sync, (), { Module.gzPage.sync(); });
EM_JS(void, gz_page_orientation, (int wide, const char* cover),
      { Module.gzPage.wantOrientation(!!wide, UTF8ToString(cover)); });
EM_JS(void, gz_page_notice, (const char* text), { Module.gzPage.notice(UTF8ToString(text)); });
EM_JS(void, gz_page_frame, (int frames, const char* scene),
      { Module.gzPage.frameDone(frames, UTF8ToString(scene)); });
EM_JS(void, gz_page_stopped, (int code), { Module.gzPage.stopped(code); });
EM_JS(void, gz_page_leave, (), { Module.gzPage.leave(); });
EM_JS(void, gz_page_picker, (const char* names), { Module.gzPage.picker(UTF8ToString(names)); });
EM_JS(void, gz_page_open, (const char* url),
      { window.open(UTF8ToString(url), '_blank', 'noopener'); });

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string urlDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 &&
               hexDigit(s[i + 2]) >= 0) {
      out += char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

/// The value of key in a "?a=1&b=2" query ("" when absent).
std::string queryValue(const std::string& query, const std::string& key) {
  size_t i = query.empty() || query[0] != '?' ? 0 : 1;
  while (i < query.size()) {
    size_t end = query.find('&', i);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(i, end - i);
    const size_t eq = part.find('=');
    if (urlDecode(part.substr(0, eq)) == key)
      return eq == std::string::npos ? std::string() : urlDecode(part.substr(eq + 1));
    i = end + 1;
  }
  return "";
}

/// A text of the hub's table in the language the store holds (English when it has none).
std::string pageText(App& app, int number) {
  // The process's copy of the table: asked for as the phone turns, so no read of the file then.
  std::string error;
  const auto table = GameSettings::shared(app.assetDir() + "/text/texts.txt", error);
  if (!table || number >= int(table->Text.size())) return "";
  const data* d = table->Text[size_t(number)].get(app.prefs().getInt("language_index"));
  if (!d) d = table->Text[size_t(number)].get(0);
  return d ? d->text : std::string();
}

/// Sensor values the page's listeners hand over, applied before each frame.
struct Sensors {
  bool haveAttitude = false, haveMotion = false;
  Quat attitude = identityQuat();
  Vec3 acceleration{0, 0, -1};
  int backPresses = 0;
};

struct Page {
  std::unique_ptr<App> app;
  std::unique_ptr<WindowLoop> loop;
  Sensors sensors;
  std::vector<InputAction> actions;
  size_t next = 0;
  long frames = -1;  // stop after this many frames (-1: play on)
  long frameCount = 0;
  bool backHeld = false;
  bool wide = false;
  bool picking = false;
  std::string dump;
};

Page* gPage = nullptr;

bool runAction(Page& p, size_t i) {
  std::string e;
  if (applyInputAction(*p.app, p.actions[i], e)) return true;
  std::fprintf(stderr, "gazehub: action %zu at %g s: %s\n", i, p.actions[i].at, e.c_str());
  return false;
}

bool beforeFrame(Page& p, float dt) {
  App& app = *p.app;
  Input& in = app.input();
  if (p.sensors.haveAttitude) in.attitude = p.sensors.attitude;
  if (p.sensors.haveMotion) in.acceleration = p.sensors.acceleration;
  // The browser's back: the back key, held for one frame.
  if (p.backHeld) {
    in.setKey("escape", false);
    p.backHeld = false;
  } else if (p.sensors.backPresses > 0) {
    --p.sensors.backPresses;
    in.setKey("escape", true);
    p.backHeld = true;
  }
  // The input script, with the runner's timing: actions before the frame whose clock reaches
  // them, dumps after it.
  const double clockAfter = app.time().time + double(dt) * app.time().timeScale;
  while (p.next < p.actions.size() && p.actions[p.next].at <= clockAfter + 1e-9 &&
         p.actions[p.next].verb != InputAction::Verb::Dump)
    if (!runAction(p, p.next++)) return false;
  followLook(app);
  return true;
}

bool afterFrame(Page& p) {
  App& app = *p.app;
  while (p.next < p.actions.size() && p.actions[p.next].verb == InputAction::Verb::Dump &&
         p.actions[p.next].at <= app.time().time + 1e-9)
    if (!runAction(p, p.next++)) return false;
  const bool wide = app.screen().orientation == Orientation::LandscapeLeft ||
                    app.screen().orientation == Orientation::LandscapeRight;
  if (wide != p.wide) {
    p.wide = wide;
    gz_page_orientation(wide, wide ? pageText(app, kTurnPhoneText).c_str() : "");
  }
  // The headset kit's profile picker (its gear icon) as buttons on the page: a phone has no
  // number keys.
  StereoKit* kit = app.module<StereoKit>();
  const bool picking = kit && kit->pickerOpen();
  if (picking != p.picking) {
    p.picking = picking;
    std::string names;
    for (size_t i = 0; picking && i < kit->profiles().size(); ++i)
      names += (i ? "\n" : "") + kit->profiles()[i].name;
    gz_page_picker(names.c_str());
  }
  ++p.frameCount;
  gz_page_frame(int(p.frameCount), app.scenes().activeSceneName().c_str());
  return p.frames < 0 || p.frameCount < p.frames;
}

void stop(Page& p) {
  emscripten_cancel_main_loop();
  const bool quit = p.app->application().quitRequested();
  const int code = p.loop->finish();
  gz_page_sync();
  gz_page_stopped(code);
  if (quit) gz_page_leave();
}

void frameStep() {
  Page& p = *gPage;
  if (!p.loop->frame()) stop(p);
}

/// Runs `gazehub` with the given arguments (after the program name).
int runCommand(std::vector<std::string> args) {
  args.insert(args.begin(), "gazehub");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return cliMain(int(argv.size()), argv.data());
}

/// The bench cases of ?bench=, one per animation frame, so the page stays responsive and each
/// line reaches the console as it is printed.
struct BenchRun {
  std::vector<std::string> cases;
  size_t next = 0;
  int code = 0;
};
BenchRun* gBench = nullptr;

void benchStep() {
  BenchRun& b = *gBench;
  if (b.next < b.cases.size()) {
    const std::string& c = b.cases[b.next++];
    const int code = c == "all" ? runCommand({"bench"}) : runCommand({"bench", c});
    if (code != 0 && b.code == 0) b.code = code;
    return;
  }
  emscripten_cancel_main_loop();
  gz_page_stopped(b.code);
}

}  // namespace

}  // namespace gz

extern "C" {

// Called by the page's listeners.
EMSCRIPTEN_KEEPALIVE void gz_web_attitude(double x, double y, double z, double w) {
  if (!gz::gPage) return;
  gz::gPage->sensors.haveAttitude = true;
  gz::gPage->sensors.attitude = gz::normalize(gz::quat(float(x), float(y), float(z), float(w)));
}
EMSCRIPTEN_KEEPALIVE void gz_web_acceleration(double x, double y, double z) {
  if (!gz::gPage) return;
  gz::gPage->sensors.haveMotion = true;
  gz::gPage->sensors.acceleration = gz::Vec3(float(x), float(y), float(z));
}
/// A profile picked on the page's picker (-1: closed without one).
EMSCRIPTEN_KEEPALIVE void gz_web_choose(int index) {
  if (!gz::gPage) return;
  if (gz::StereoKit* kit = gz::gPage->app->module<gz::StereoKit>()) {
    if (index < 0)
      kit->closePicker();
    else
      kit->choose(index);
  }
}
EMSCRIPTEN_KEEPALIVE void gz_web_back() {
  if (gz::gPage) ++gz::gPage->sensors.backPresses;
}
/// The state dump (the --dump format), valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* gz_web_dump() {
  if (!gz::gPage) return "";
  gz::gPage->dump = gz::dumpState(*gz::gPage->app);
  return gz::gPage->dump.c_str();
}
/// Makes the store durable now (the page is being hidden or closed).
EMSCRIPTEN_KEEPALIVE void gz_web_flush() {
  if (gz::gPage) gz::gPage->app->prefs().flush();
}
/// The path gz_web_rect looks up, written by the page.
EMSCRIPTEN_KEEPALIVE char* gz_web_rect_path() {
  static char path[1024];
  return path;
}
/// Where the object at gz_web_rect_path() is drawn on a screen canvas, so tests can touch what
/// a person sees: "x y w h" in drawing-buffer pixels from the top left, or "" when it is not
/// shown on one (world-space canvases are reached by gaze).
EMSCRIPTEN_KEEPALIVE const char* gz_web_rect() {
  static std::string out;
  out.clear();
  if (!gz::gPage) return "";
  gz::App& app = *gz::gPage->app;
  gz::Object* o = app.world().find(gz_web_rect_path());
  gz::RectTransform* rt = o && o->activeInHierarchy() ? o->get<gz::RectTransform>() : nullptr;
  for (gz::Object* up = o; rt && up; up = up->parent())
    if (const gz::Canvas* c = up->get<gz::Canvas>();
        c && c->renderMode == gz::Canvas::RenderMode::WorldSpace)
      rt = nullptr;
  if (!rt) return "";
  gz::layoutUi(app, app.screen().width, app.screen().height);
  const gz::Rect& r = rt->screenRect;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%g %g %g %g", r.x, float(app.screen().height) - r.y - r.h, r.w,
                r.h);
  out = buf;
  return out.c_str();
}
}

int main() {
  using namespace gz;
  char* raw = gz_page_query();
  const std::string query = raw;
  std::free(raw);

  if (const std::string bench = queryValue(query, "bench"); !bench.empty()) {
    gBench = new BenchRun;
    std::stringstream ss(bench);
    for (std::string c; std::getline(ss, c, ',');)
      if (!c.empty()) gBench->cases.push_back(c);
    emscripten_set_main_loop(benchStep, 0, 0);
    return 0;
  }

  if (const std::string headset = queryValue(query, "headset"); !headset.empty()) {
    runCommand({"headset", "import", headset, "--prefs", kStore});
    gz_page_sync();
  }

  AppOptions ao;
  ao.headless = false;
  ao.prefsPath = kStore;
  ao.eventsPath = kEvents;
  // Numbers as `gazehub run` takes them; anything else stops the page naming the parameter.
  auto number = [&](const char* key, double low, double high, bool whole, double& out) {
    const std::string v = queryValue(query, key);
    if (v.empty()) return true;
    char* end = nullptr;
    out = std::strtod(v.c_str(), &end);
    if (end && end != v.c_str() && !*end && out >= low && out <= high &&
        (!whole || out == std::floor(out)))
      return true;
    std::fprintf(stderr, "gazehub: %s wants a%s number in [%g, %g], got \"%s\"\n", key,
                 whole ? " whole" : "", low, high, v.c_str());
    return false;
  };
  double seed = -1, frames = -1, dt = 0;
  if (!number("seed", 0, 9007199254740991.0, true, seed) ||
      !number("frames", 0, 1e9, true, frames) || !number("dt", 1e-6, 1, false, dt)) {
    gz_page_stopped(2);
    return 2;
  }
  if (seed >= 0) ao.seed = uint64_t(seed);
  if (const std::string today = queryValue(query, "today"); !today.empty()) {
    Date d;
    if (!parseDate(today, d)) {
      std::fprintf(stderr, "gazehub: today wants YYYY-MM-DD, got \"%s\"\n", today.c_str());
      gz_page_stopped(2);
      return 2;
    }
    ao.today = d;
  }
  auto page = std::make_unique<Page>();
  if (!queryValue(query, "input").empty()) {
    std::string text, e;
    const bool fetched = readFile(kInputFile, text);
    if (!fetched || !parseInputScript(text, page->actions, e)) {
      std::fprintf(stderr, "gazehub: %s: %s\n", queryValue(query, "input").c_str(),
                   fetched ? e.c_str() : "cannot be fetched");
      gz_page_stopped(2);
      return 2;
    }
  }
  if (frames >= 0) page->frames = long(frames);

  WindowOptions wo;
  wo.helpLine = false;
  wo.followOrientation = false;
  if (const std::string scene = queryValue(query, "scene"); !scene.empty()) wo.firstScene = scene;
  wo.fixedDt = float(dt);
  // Played in real time, a scene's load runs in slices between frames (the page has no threads);
  // with a fixed dt the page repeats `gazehub run` frame for frame, loads included.
  ao.backgroundLoads = dt == 0;

  page->app = makeApp(ao);
  App& app = *page->app;
  app.prefs().onSaved([] { gz_page_sync(); });
  // Links open in a new tab; the page has no handler for other schemes (a store app's).
  app.application().opener = [](const std::string& uri) {
    const bool web = uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0;
    if (web) gz_page_open(uri.c_str());
    return web;
  };
  page->loop = std::make_unique<WindowLoop>(app);
  Page* p = page.get();
  page->loop->beforeFrame = [p](float dt) { return beforeFrame(*p, dt); };
  page->loop->afterFrame = [p] { return afterFrame(*p); };
  gPage = page.release();
  if (!gPage->loop->open(wo)) {
    gz_page_stopped(1);
    return 1;
  }
  if (!gz_page_storage_ok()) gz_page_notice(pageText(app, kNoStorageText).c_str());
  emscripten_set_main_loop(frameStep, 0, 0);
  return 0;
}
