// The desktop window front end: plays the app with mouse and keys standing in for the phone.
#pragma once

#include <string>

namespace gz {

class App;

struct WindowOptions {
  std::string firstScene = "Home";
  /// Frames follow the display's refresh (swaps wait for it, or the loop waits where the driver
  /// ignores the request); off (`--no-vsync`), frames run as fast as they can, for measuring.
  bool vsync = true;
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

/// True when a display can be opened (X11 or Wayland).
bool displayAvailable();
/// Opens the window and plays until it is closed or the app quits; returns the exit code.
int runWindow(App& app, const WindowOptions& options);
/// Renders a short tour offscreen (a PNG of the hub and of each scene that exists) into dir,
/// printing the files written; returns the exit code.
int runTour(App& app, const std::string& dir);

}  // namespace gz
