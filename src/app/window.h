// The desktop window front end: plays the app with mouse and keys standing in for the phone.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace gz {

class App;

struct WindowOptions {
  std::string firstScene = "Home";
  /// Frames follow the display's refresh (swaps wait for it, or the loop waits where the driver
  /// ignores the request); off (`--no-vsync`), frames run as fast as they can, for measuring.
  bool vsync = true;
  bool helpLine = true;  ///< the key help at the start and on F1
  /// Resize the window to the orientation the app asks for; when false the window is
  /// resizable and its size is whatever it is given (a browser page's).
  bool followOrientation = true;
  float fixedDt = 0;  ///< when above 0, every frame advances the game by this
};

/// When the window's help line shows: for a few seconds from the start and again from each F1
/// press, so it does not cover the scene while playing. Times are real seconds.
class HelpLine {
 public:
  static constexpr double kSeconds = 5;
  void show(double now) { shownAt_ = now; }
  bool visible(double now) const { return now >= shownAt_ && now - shownAt_ < kSeconds; }

 private:
  double shownAt_ = 0;
};

/// The window front end's frame step: the desktop loop calls frame() until it returns false,
/// the browser once per animation frame.
class WindowLoop {
 public:
  explicit WindowLoop(App& app);
  ~WindowLoop();
  /// Opens the window and its GL context, installs the renderer and loads the first scene;
  /// false (with the reason on stderr) when the window or GL cannot be had.
  bool open(const WindowOptions& options);
  /// Events, input, the app's frame, the swap; false once the window closed or the app quit.
  bool frame();
  /// A tap at (x, y) in drawable pixels from the bottom left: the headset kit's icons first.
  void tap(float x, float y);
  /// Flushes the store and removes the renderer; the exit code.
  int finish();
  SDL_Window* window() const;

  /// Run just before the app's frame, with its dt; false stops the loop with exit code 1.
  std::function<bool(float dt)> beforeFrame;
  /// Run just after the app's frame (before the swap); false ends the loop.
  std::function<bool()> afterFrame;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

/// True when a display can be opened (X11 or Wayland).
bool displayAvailable();
/// Opens the window and plays until it is closed or the app quits; returns the exit code.
int runWindow(App& app, const WindowOptions& options);
/// Renders a short tour offscreen (a PNG of the hub and of each scene that exists) into dir,
/// printing the files written; returns the exit code.
int runTour(App& app, const std::string& dir);

}  // namespace gz
