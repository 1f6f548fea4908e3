#include "engine/render/screenshot.h"

#include <cerrno>
#include <cstring>

#include "engine/app.h"
#include "engine/render/render_system.h"

// The one translation unit with stb_image_write's code; static so it clashes with nothing.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace gz {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
    error = "no image to write";
    return false;
  }
  errno = 0;
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error =
        "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  return true;
}

bool writeScreenshot(App& app, const std::string& pngPath, std::string& error) {
  const int w = app.screen().effectiveWidth(), h = app.screen().effectiveHeight();
  std::vector<uint8_t> pixels;
  RenderSystem* r = RenderSystem::of(app);
  std::unique_ptr<RenderSystem> temporary;
  if (!r) {
    temporary =
        RenderSystem::createOffscreen(app, w, h, error, 4);  // one still: smooth edges are cheap
    if (!temporary) {
      error = "cannot render offscreen: " + error;
      return false;
    }
    r = temporary.get();
  }
  // An installed renderer keeps its size (the window's); it is drawn again as it is now.
  if (temporary) r->setSize(w, h);
  r->render();
  if (!r->readPixels(pixels)) {
    error = "cannot read the rendered image back";
    return false;
  }
  return writePng(pngPath, r->width(), r->height(), pixels, error);
}

}  // namespace gz
