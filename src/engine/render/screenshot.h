// Screenshots: the current state of an app's world, rendered offscreen, as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gz {

class App;

/// Renders app's world now at app.screen().effectiveWidth() x effectiveHeight() and writes a
/// PNG to pngPath. Uses the app's renderer when one is installed, else a temporary offscreen
/// one (EGL surfaceless; no display needed). False with error set when GL or the file fails.
bool writeScreenshot(App& app, const std::string& pngPath, std::string& error);

/// Writes RGBA pixels (top row first) as a PNG file; false with error set on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace gz
