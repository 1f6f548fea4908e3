// The desktop window front end: plays the app with mouse and keys standing in for the phone.
#pragma once

#include <string>

namespace gz {

class App;

struct WindowOptions {
  std::string firstScene = "Home";
};

/// True when a display can be opened (X11 or Wayland).
bool displayAvailable();
/// Opens the window and plays until it is closed or the app quits; returns the exit code.
int runWindow(App& app, const WindowOptions& options);
/// Renders a short tour offscreen (a PNG of the hub and of each scene that exists) into dir,
/// printing the files written; returns the exit code.
int runTour(App& app, const std::string& dir);

}  // namespace gz
