// The desktop window: SDL2 with an OpenGL 3.3 core (or ES 3.0) context, mouse and keys
// standing in for the phone's touch screen, gyroscope, accelerometer and back key.
#include "app/window.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/demo.h"
#include "engine/app.h"
#include "engine/input/attitude.h"
#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"
#include "engine/render/stereo_view.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "engine/xr/xr.h"

namespace gz {

namespace {

constexpr int kShort = 405, kLong = 720;  // a 9:16 phone at a desktop-friendly size
constexpr float kDegreesPerPixel = 0.25f;

/// The help line; "~" stands for a non-breaking space, which keeps each key with what it does
/// when the line wraps.
std::string helpText() {
  std::string s =
      "drag:~look   click:~tap   A/D~or~\xE2\x86\x90/\xE2\x86\x92:~tilt   Esc:~back   "
      "Space:~trigger   G:~gear   "
      "X:~close   F12/P:~screenshot   F1:~this help";
  for (size_t i = s.find('~'); i != std::string::npos; i = s.find('~', i))
    s.replace(i, 1, "\xC2\xA0");
  return s;
}

bool landscape(Orientation o) {
  return o == Orientation::LandscapeLeft || o == Orientation::LandscapeRight;
}

/// The gyroscope attitude of a phone turned by yaw and pitch (degrees) from upright and level.
Quat attitudeFor(float yawDeg, float pitchDeg) {
  return engineToAttitude(euler(pitchDeg, yawDeg, 0));
}

// The headset profile picker, shown as the help line while open: a number key picks.
std::string pickerText(const StereoKit& kit) {
  std::string t = "Headset profile (press its number):";
  for (size_t i = 0; i < kit.profiles().size() && i < 9; ++i)
    t += "   " + std::to_string(i + 1) + " " + kit.profiles()[i].name;
  return t;
}

bool inside(const Vec4& r, const Vec2& p) {
  return p.x >= r.x && p.x < r.x + r.z && p.y >= r.y && p.y < r.y + r.w;
}

std::string keyName(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
      return "escape";
    case SDLK_SPACE:
      return "space";
    case SDLK_RETURN:
      return "return";
    case SDLK_LEFT:
      return "left";
    case SDLK_RIGHT:
      return "right";
    case SDLK_UP:
      return "up";
    case SDLK_DOWN:
      return "down";
    default:
      break;
  }
  if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) return std::string(1, char(k));
  return "";
}

std::string screenshotName() {
  char buf[64];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(buf, sizeof buf, "gazehub-%Y%m%d-%H%M%S.png", &tm);
  return buf;
}

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);  // audio, if another module opened it, stays
  }
};

bool makeContext(Window& w, bool es) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  w.context = SDL_GL_CreateContext(w.window);
  return w.context != nullptr;
}

}  // namespace

bool displayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wl || !*wl)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool real = driver && (std::string(driver) == "x11" || std::string(driver) == "wayland");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return real;
}

struct WindowLoop::State {
  explicit State(App& a) : app(a) {}
  App& app;
  WindowOptions options;
  Window win;
  RenderSystem* rs = nullptr;
  std::string help;
  HelpLine helpLine;
  bool helpShown = false;
  bool wide = false;
  int dw = 0, dh = 0;
  float yaw = 0, pitch = 0;
  int code = 0;
  bool running = false, left = false, right = false, tiltLeft = false, tiltRight = false,
       pressed = false, dragging = false, shoot = false;
  int pressX = 0, pressY = 0;
  bool showingPicker = false;
  Uint64 start = 0, last = 0;
  double period = 1.0 / 60;  ///< the display's frame time
  bool opened = false;
  double seconds() const {
    return double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
  }
};

WindowLoop::WindowLoop(App& app) : s_(std::make_unique<State>(app)) {}

WindowLoop::~WindowLoop() {
  if (s_->opened) finish();
}

bool WindowLoop::open(const WindowOptions& options) {
  State& s = *s_;
  App& app = s.app;
  s.options = options;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gazehub: cannot start the window: %s\n", SDL_GetError());
    return false;
  }
  s.wide = landscape(app.screen().orientation);
  s.win.window = SDL_CreateWindow("gazehub", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  s.wide ? kLong : kShort, s.wide ? kShort : kLong,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI |
                                      (options.followOrientation ? 0 : SDL_WINDOW_RESIZABLE));
  if (!s.win.window) {
    std::fprintf(stderr, "gazehub: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  if (!makeContext(s.win, false) && !makeContext(s.win, true)) {
    std::fprintf(stderr, "gazehub: no OpenGL 3.3 or OpenGL ES 3.0 context: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  // The display's frame time: the loop waits out the rest of it where a swap does not.
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(s.win.window, &mode) == 0 && mode.refresh_rate > 0)
    s.period = 1.0 / double(mode.refresh_rate);
  std::string error;
  auto renderer = RenderSystem::createForCurrentContext(app, error);
  if (!renderer) {
    std::fprintf(stderr, "gazehub: cannot draw: %s\n", error.c_str());
    return false;
  }
  s.rs = &RenderSystem::install(app, std::move(renderer));
  if (options.helpLine) s.help = helpText();

  SDL_GL_GetDrawableSize(s.win.window, &s.dw, &s.dh);
  app.screen().width = s.dw;
  app.screen().height = s.dh;
  s.rs->setSize(s.dw, s.dh);
  app.input().attitude = attitudeFor(s.yaw, s.pitch);
  // The mouse stands in for the gyroscope: the drags that arrived since the frame read its
  // events turn the eyes just before they are drawn (the next frame's update takes them too).
  app.input().sampleAttitude = [&s](Quat& out) {
    if (!s.dragging) return false;
    SDL_PumpEvents();
    SDL_Event ev[32];
    const int n = SDL_PeepEvents(ev, 32, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION);
    if (n <= 0) return false;
    float yaw = s.yaw, pitch = s.pitch;
    for (int i = 0; i < n; ++i) {
      yaw += float(ev[i].motion.xrel) * kDegreesPerPixel;
      pitch = clamp(pitch + float(ev[i].motion.yrel) * kDegreesPerPixel, -85.0f, 85.0f);
    }
    out = attitudeFor(yaw, pitch);
    return true;
  };
  s.opened = true;

  if (std::string e = app.scenes().loadNow(options.firstScene); !e.empty()) {
    std::fprintf(stderr, "gazehub: %s\n", e.c_str());
    s.code = 1;
  }
  s.running = s.code == 0;
  s.start = SDL_GetPerformanceCounter();
  s.last = s.start;
  return true;
}

SDL_Window* WindowLoop::window() const {
  return s_->win.window;
}

bool WindowLoop::frame() {
  State& s = *s_;
  App& app = s.app;
  if (!s.running) return false;
  RenderSystem& rs = *s.rs;
  int& dw = s.dw;
  int& dh = s.dh;
  {
    Input& in = app.input();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT:
          s.running = false;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          const bool down = ev.type == SDL_KEYDOWN;
          const SDL_Keycode k = ev.key.keysym.sym;
          if (down && !ev.key.repeat && (k == SDLK_F12 || k == SDLK_p)) s.shoot = true;
          if (k == SDLK_F1) {  // the front end's own key: the game never sees it
            if (down && !s.help.empty()) s.helpLine.show(s.seconds());
            break;
          }
          if (k == SDLK_a || k == SDLK_LEFT) s.left = down;
          if (k == SDLK_d || k == SDLK_RIGHT) s.right = down;
          if (k == SDLK_SPACE) in.trigger = down;
          if (down && !ev.key.repeat && k == SDLK_g) in.gearPressed = true;
          if (down && !ev.key.repeat && k == SDLK_x) in.closePressed = true;
          if (StereoKit* kit = app.module<StereoKit>();
              kit && kit->pickerOpen() && down && k >= SDLK_1 && k <= SDLK_9) {
            kit->choose(int(k - SDLK_1));
            break;
          }
          const std::string name = keyName(k);
          if (!name.empty() && !ev.key.repeat) in.setKey(name, down);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.button == SDL_BUTTON_LEFT || ev.button.button == SDL_BUTTON_RIGHT) {
            s.pressed = true;
            s.dragging = ev.button.button == SDL_BUTTON_RIGHT;  // right button always looks
            s.pressX = ev.button.x;
            s.pressY = ev.button.y;
          }
          break;
        case SDL_MOUSEMOTION:
          if (s.pressed) {
            if (std::abs(ev.motion.x - s.pressX) + std::abs(ev.motion.y - s.pressY) > 4)
              s.dragging = true;
            if (s.dragging) {
              // Drag right to look right, up to look up (the engine's pitch is positive downwards).
              s.yaw += float(ev.motion.xrel) * kDegreesPerPixel;
              s.pitch = clamp(s.pitch + float(ev.motion.yrel) * kDegreesPerPixel, -85.0f, 85.0f);
              in.attitude = attitudeFor(s.yaw, s.pitch);
            }
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (ev.button.button == SDL_BUTTON_LEFT && s.pressed && !s.dragging) {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(s.win.window, &ww, &wh);
            const float sx = float(dw) / float(ww), sy = float(dh) / float(wh);
            tap(float(ev.button.x) * sx, float(dh) - float(ev.button.y) * sy);
          }
          s.pressed = s.dragging = false;
          break;
        default:
          break;
      }
    }
    // Tilt: the phone leans left or right while the key is held; "a"/"d" are held with it.
    // Written when a key changes, so an input script's or the sensor's tilt holds in between.
    if (s.left != s.tiltLeft || s.right != s.tiltRight) {
      s.tiltLeft = s.left;
      s.tiltRight = s.right;
      in.acceleration.x = s.left == s.right ? 0.0f : (s.left ? -0.5f : 0.5f);
      in.setKey("a", s.left);
      in.setKey("d", s.right);
    }

    // Follow the orientation the app asks for (a browser's page is sized by its window).
    const bool nowWide = landscape(app.screen().orientation);
    if (nowWide != s.wide) {
      s.wide = nowWide;
      if (s.options.followOrientation)
        SDL_SetWindowSize(s.win.window, s.wide ? kLong : kShort, s.wide ? kShort : kLong);
    }
    SDL_GL_GetDrawableSize(s.win.window, &dw, &dh);
    app.screen().width = dw;
    app.screen().height = dh;
    rs.setSize(dw, dh);
    rs.overlay.reticle = s.wide;  // games: the gaze pointer sits at the centre of each view
    {
      // The headset picker takes the help line's place while it is open (a front end without
      // the help line shows a picker of its own).
      StereoKit* kit = app.module<StereoKit>();
      const bool picking = kit && kit->pickerOpen() && !s.help.empty();
      const bool helpNow = s.helpLine.visible(s.seconds());
      if (picking != s.showingPicker || helpNow != s.helpShown) {
        s.showingPicker = picking;
        s.helpShown = helpNow;
        rs.overlay.help = picking ? pickerText(*kit) : s.helpShown ? s.help : std::string();
      }
    }

    const Uint64 now = SDL_GetPerformanceCounter();
    float dt =
        clamp(float(double(now - s.last) / double(SDL_GetPerformanceFrequency())), 0.0f, 0.1f);
    s.last = now;
    if (s.options.fixedDt > 0) dt = s.options.fixedDt;
    if (beforeFrame && !beforeFrame(dt)) {
      s.code = 1;
      s.running = false;
      return false;
    }
    app.frame(dt);  // draws at the frame's end
    in.gearPressed = in.closePressed = false;
    if (afterFrame && !afterFrame()) s.running = false;
    if (s.shoot) {
      s.shoot = false;
      std::vector<uint8_t> pixels;
      const std::string file = screenshotName();
      std::string e;
      if (rs.readPixels(pixels) && writePng(file, rs.width(), rs.height(), pixels, e))
        std::printf("gazehub: screenshot %s\n", file.c_str());
      else
        std::fprintf(stderr, "gazehub: screenshot failed: %s\n",
                     e.empty() ? "cannot read the frame" : e.c_str());
    }
    SDL_GL_SwapWindow(s.win.window);
#ifndef __EMSCRIPTEN__  // the browser calls the frame at the display's rate itself
    if (s.options.vsync) {
      const double spent =
          double(SDL_GetPerformanceCounter() - now) / double(SDL_GetPerformanceFrequency());
      if (spent < s.period - 0.002) SDL_Delay(Uint32((s.period - spent) * 1000));
    }
#endif
    if (app.application().quitRequested()) s.running = false;
  }
  return s.running;
}

void WindowLoop::tap(float x, float y) {
  State& s = *s_;
  const Vec2 at(x, y);
  StereoKit* kit = s.app.module<StereoKit>();
  const StereoIcons icons = stereoIcons(s.dw, s.dh);
  Input& in = s.app.input();
  // While the kit runs, its own buttons take the clicks on them.
  if (kit && kit->running() && inside(icons.gear, at))
    in.gearPressed = true;
  else if (kit && kit->running() && inside(icons.close, at))
    in.closePressed = true;
  else
    tapUi(s.app, at, s.dw, s.dh);
}

int WindowLoop::finish() {
  State& s = *s_;
  if (!s.opened) return s.code ? s.code : 1;
  s.opened = s.running = false;
  s.app.input().sampleAttitude = nullptr;
  s.app.prefs().flush();
  RenderSystem::uninstall(s.app);  // while its context is still current
  return s.code;
}

int runWindow(App& app, const WindowOptions& options) {
  WindowLoop loop(app);
  if (!loop.open(options)) return 1;
  while (loop.frame()) {
  }
  return loop.finish();
}

/// Plays the scene's demo for its first seconds (half a second when it has none), staying in
/// the scene, so the tour shows each scene in play.
static void playTourDemo(App& app, const std::string& name) {
  std::vector<InputAction> actions;
  std::string error;
  // The hub's demo expects a fresh process; the tour has been through other scenes by then.
  const std::string demo = name == "Home" ? std::string() : demoPath(app.assetDir(), name);
  if (demo.empty() || !loadDemo(demo, actions, error)) {
    if (!error.empty()) std::fprintf(stderr, "gazehub: %s\n", error.c_str());
    for (int i = 0; i < 30; ++i) app.frame(1.0f / 60);
    return;
  }
  DemoPlayer player(app, std::move(actions), app.time().time);
  const double end = app.time().time + 8.0;
  while (app.time().time < end && app.scenes().activeSceneName() == name)
    if (!player.frame(1.0f / 60, error)) {
      std::fprintf(stderr, "gazehub: demo of %s: %s\n", name.c_str(), error.c_str());
      return;
    }
}

int runTour(App& app, const std::string& dir) {
  const std::vector<std::string> names = app.scenes().sceneNames();
  if (names.empty()) {
    std::fprintf(stderr, "gazehub: no scenes in %s/scenes\n", app.assetDir().c_str());
    return 1;
  }
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "gazehub: cannot make %s\n", dir.c_str());
    return 1;
  }
  int code = 0;
  for (const std::string& name : names) {
    if (std::string e = app.scenes().loadNow(name); !e.empty()) {
      std::fprintf(stderr, "gazehub: %s\n", e.c_str());
      code = 1;
      continue;
    }
    playTourDemo(app, name);
    const std::string file = dir + "/" + name + ".png";
    std::string e;
    if (!writeScreenshot(app, file, e)) {
      std::fprintf(stderr, "gazehub: %s: %s\n", name.c_str(), e.c_str());
      return 1;  // no GL: the other scenes would fail the same way
    }
    std::printf("%s\n", file.c_str());
  }
  app.prefs().flush();
  return code;
}

}  // namespace gz
