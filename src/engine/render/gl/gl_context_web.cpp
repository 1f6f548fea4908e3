// The browser's offscreen target: the page's WebGL2 context (the renderer draws into a
// framebuffer of its own there), made on the canvas when no context is current yet.
#include "engine/render/gl/gl_context.h"

#ifdef __EMSCRIPTEN__

#include <emscripten/html5.h>

namespace gz {

namespace {

class WebGlContext : public GlContext {
 public:
  explicit WebGlContext(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE c) : context_(c) {}
  bool makeCurrent() override {
    if (emscripten_webgl_get_current_context() == context_) return true;
    return emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS;
  }

 private:
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
};

}  // namespace

std::unique_ptr<GlContext> createSurfacelessContext(std::string& error) {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE c = emscripten_webgl_get_current_context();
  if (!c) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.depth = true;
    attrs.antialias = false;
    c = emscripten_webgl_create_context("#canvas", &attrs);
    if (c <= 0) {
      error = "this browser gives the page no WebGL2 context";
      return nullptr;
    }
  }
  auto ctx = std::make_unique<WebGlContext>(c);
  if (!ctx->makeCurrent()) {
    error = "cannot make the page's WebGL2 context current";
    return nullptr;
  }
  return ctx;
}

}  // namespace gz

#endif  // __EMSCRIPTEN__
