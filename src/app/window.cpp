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
/// It inverts the rig's conversion: the rig takes (x, y, -z, -w) of inverse(base) * attitude,
/// with base = euler(90, 0, 0), so base * mirror(euler(pitch, yaw, 0)) reads back as that turn.
Quat attitudeFor(float yawDeg, float pitchDeg) {
  const Quat e = euler(pitchDeg, yawDeg, 0);
  const Quat mirrored =
      quat(-e.x, -e.y, e.z, e.w);  // engine (left-handed) to sensor (right-handed)
  return normalize(euler(90, 0, 0) * mirrored);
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

int runWindow(App& app, const WindowOptions& options) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gazehub: cannot start the window: %s\n", SDL_GetError());
    return 1;
  }
  Window win;
  bool wide = landscape(app.screen().orientation);
  win.window = SDL_CreateWindow("gazehub", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                wide ? kLong : kShort, wide ? kShort : kLong,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win.window) {
    std::fprintf(stderr, "gazehub: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  if (!makeContext(win, false) && !makeContext(win, true)) {
    std::fprintf(stderr, "gazehub: no OpenGL 3.3 or OpenGL ES 3.0 context: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  // The display's frame time: the loop waits out the rest of it where a swap does not.
  SDL_DisplayMode mode;
  const double period =
      1.0 / (SDL_GetWindowDisplayMode(win.window, &mode) == 0 && mode.refresh_rate > 0
                 ? double(mode.refresh_rate)
                 : 60.0);
  std::string error;
  auto renderer = RenderSystem::createForCurrentContext(app, error);
  if (!renderer) {
    std::fprintf(stderr, "gazehub: cannot draw: %s\n", error.c_str());
    return 1;
  }
  RenderSystem& rs = RenderSystem::install(app, std::move(renderer));
  const std::string help = helpText();
  HelpLine helpLine;
  bool helpShown = false;

  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(win.window, &dw, &dh);
  app.screen().width = dw;
  app.screen().height = dh;
  rs.setSize(dw, dh);
  float yaw = 0, pitch = 0;
  app.input().attitude = attitudeFor(yaw, pitch);

  int code = 0;
  if (std::string e = app.scenes().loadNow(options.firstScene); !e.empty()) {
    std::fprintf(stderr, "gazehub: %s\n", e.c_str());
    code = 1;
  }
  bool running = code == 0, left = false, right = false, pressed = false, dragging = false,
       shoot = false;
  int pressX = 0, pressY = 0;
  bool showingPicker = false;
  const Uint64 start = SDL_GetPerformanceCounter();
  Uint64 last = start;
  auto seconds = [&] {
    return double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
  };
  while (running) {
    Input& in = app.input();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          const bool down = ev.type == SDL_KEYDOWN;
          const SDL_Keycode k = ev.key.keysym.sym;
          if (down && !ev.key.repeat && (k == SDLK_F12 || k == SDLK_p)) shoot = true;
          if (k == SDLK_F1) {  // the front end's own key: the game never sees it
            if (down) helpLine.show(seconds());
            break;
          }
          if (k == SDLK_a || k == SDLK_LEFT) left = down;
          if (k == SDLK_d || k == SDLK_RIGHT) right = down;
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
            pressed = true;
            dragging = ev.button.button == SDL_BUTTON_RIGHT;  // right button always looks
            pressX = ev.button.x;
            pressY = ev.button.y;
          }
          break;
        case SDL_MOUSEMOTION:
          if (pressed) {
            if (std::abs(ev.motion.x - pressX) + std::abs(ev.motion.y - pressY) > 4)
              dragging = true;
            if (dragging) {
              // Drag right to look right, up to look up (the engine's pitch is positive downwards).
              yaw += float(ev.motion.xrel) * kDegreesPerPixel;
              pitch = clamp(pitch + float(ev.motion.yrel) * kDegreesPerPixel, -85.0f, 85.0f);
              in.attitude = attitudeFor(yaw, pitch);
            }
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (ev.button.button == SDL_BUTTON_LEFT && pressed && !dragging) {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(win.window, &ww, &wh);
            const float sx = float(dw) / float(ww), sy = float(dh) / float(wh);
            const Vec2 at(float(ev.button.x) * sx, float(dh) - float(ev.button.y) * sy);
            StereoKit* kit = app.module<StereoKit>();
            const StereoIcons icons = stereoIcons(dw, dh);
            // While the kit runs, its own buttons take the clicks on them.
            if (kit && kit->running() && inside(icons.gear, at))
              in.gearPressed = true;
            else if (kit && kit->running() && inside(icons.close, at))
              in.closePressed = true;
            else
              tapUi(app, at, dw, dh);
          }
          pressed = dragging = false;
          break;
        default:
          break;
      }
    }
    // Tilt: the phone leans left or right while the key is held; "a"/"d" are held with it.
    in.acceleration.x = left == right ? 0.0f : (left ? -0.5f : 0.5f);
    if (left != in.key("a")) in.setKey("a", left);
    if (right != in.key("d")) in.setKey("d", right);

    // Follow the orientation the app asks for.
    const bool nowWide = landscape(app.screen().orientation);
    if (nowWide != wide) {
      wide = nowWide;
      SDL_SetWindowSize(win.window, wide ? kLong : kShort, wide ? kShort : kLong);
    }
    SDL_GL_GetDrawableSize(win.window, &dw, &dh);
    app.screen().width = dw;
    app.screen().height = dh;
    rs.setSize(dw, dh);
    rs.overlay.reticle = wide;  // games: the gaze pointer sits at the centre of each view
    {
      // The headset picker takes the help line's place while it is open.
      StereoKit* kit = app.module<StereoKit>();
      const bool picking = kit && kit->pickerOpen();
      const bool helpNow = helpLine.visible(seconds());
      if (picking != showingPicker || helpNow != helpShown) {
        showingPicker = picking;
        helpShown = helpNow;
        rs.overlay.help = picking ? pickerText(*kit) : helpShown ? help : std::string();
      }
    }

    const Uint64 now = SDL_GetPerformanceCounter();
    const float dt =
        clamp(float(double(now - last) / double(SDL_GetPerformanceFrequency())), 0.0f, 0.1f);
    last = now;
    app.frame(dt);  // draws at the frame's end
    in.gearPressed = in.closePressed = false;
    if (shoot) {
      shoot = false;
      std::vector<uint8_t> pixels;
      const std::string file = screenshotName();
      std::string e;
      if (rs.readPixels(pixels) && writePng(file, rs.width(), rs.height(), pixels, e))
        std::printf("gazehub: screenshot %s\n", file.c_str());
      else
        std::fprintf(stderr, "gazehub: screenshot failed: %s\n",
                     e.empty() ? "cannot read the frame" : e.c_str());
    }
    SDL_GL_SwapWindow(win.window);
    if (options.vsync) {
      const double spent =
          double(SDL_GetPerformanceCounter() - now) / double(SDL_GetPerformanceFrequency());
      if (spent < period - 0.002) SDL_Delay(Uint32((period - spent) * 1000));
    }
    if (app.application().quitRequested()) running = false;
  }
  app.prefs().flush();
  RenderSystem::uninstall(app);  // while its context is still current
  return code;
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
