// Desktop: EGL surfaceless (gl_context_web.cpp is the browser's).
#include "engine/render/gl/gl_context.h"

#ifndef __EMSCRIPTEN__

#include <dlfcn.h>
#include <epoxy/egl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gz {

namespace {

// Must run straight after the failing call: eglGetError returns this thread's latest EGL result
// and resets it. The longest text passed here makes 78 characters, so 96 holds it; snprintf would
// cut a longer one.
std::string eglErrorText(const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, unsigned(eglGetError()));
  return buf;
}

/// The surfaceless display, initialised once per process (EGL displays are process-wide).
EGLDisplay surfacelessDisplay(std::string& error) {
  // These statics keep the first attempt's outcome, good or bad, so a later call returns the same
  // display or failure text without trying again.
  static EGLDisplay display = EGL_NO_DISPLAY;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    // Without a libEGL, calling into EGL would abort the process: check it is there first.
    void* lib = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_GLOBAL);
    if (!lib) {
      failure = "libEGL.so.1 not found; install the Debian packages libegl1 and libegl-mesa0";
      error = failure;
      return display;
    }
    // Asked without a display, EGL lists its client extensions, or gives null if it cannot; the
    // platform must be known before a display is requested from it.
    const char* exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!exts || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
      failure =
          "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); install libegl-mesa0";
    } else {
      EGLDisplay d =
          eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      EGLint major = 0, minor = 0;
      if (d == EGL_NO_DISPLAY)
        failure = eglErrorText("eglGetPlatformDisplayEXT(surfaceless)");
      else if (!eglInitialize(d, &major, &minor))
        failure = eglErrorText("eglInitialize");
      else
        display = d;
    }
  }
  // Overwrites the caller's text on success too, leaving it empty.
  error = failure;
  return display;
}

class EglContext : public GlContext {
 public:
  EglContext(EGLDisplay d, EGLContext c) : display_(d), context_(c) {}
  ~EglContext() override {
    // EGL delays destroying a context that is still current, so it is unbound first. The display
    // stays initialised because other contexts in the process share it.
    if (eglGetCurrentContext() == context_)
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  bool makeCurrent() override {
    if (eglGetCurrentContext() == context_) return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

EGLContext tryContext(EGLDisplay d, bool es) {
  // The bound API is per-thread state that decides which kind of context eglCreateContext makes,
  // so this must come first.
  if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) return EGL_NO_CONTEXT;
  const EGLint cfgAttrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                             es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint count = 0;
  // Surfaceless contexts need no config when EGL_KHR_no_config_context is there.
  if (!eglChooseConfig(d, cfgAttrs, &cfg, 1, &count) || count < 1) cfg = nullptr;
  const EGLint gl[] = {EGL_CONTEXT_MAJOR_VERSION,
                       3,
                       EGL_CONTEXT_MINOR_VERSION,
                       3,
                       EGL_CONTEXT_OPENGL_PROFILE_MASK,
                       EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                       EGL_NONE};
  const EGLint gles[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  return eglCreateContext(d, cfg, EGL_NO_CONTEXT, es ? gles : gl);
}

}  // namespace

std::unique_ptr<GlContext> createSurfacelessContext(std::string& error) {
  EGLDisplay d = surfacelessDisplay(error);
  if (d == EGL_NO_DISPLAY) return nullptr;
  // Without this extension a context cannot be made current with EGL_NO_SURFACE, as makeCurrent
  // does.
  if (!epoxy_has_egl_extension(d, "EGL_KHR_surfaceless_context")) {
    error = "EGL display has no EGL_KHR_surfaceless_context";
    return nullptr;
  }
  // GAZEHUB_GL=es asks for OpenGL ES first: the phone and browser path, checkable on a desktop.
  const char* want = std::getenv("GAZEHUB_GL");
  // With "es" the tries run ES 3.0, then desktop 3.3; unset or any other value reverses them.
  const bool esFirst = want && std::string(want) == "es";
  EGLContext c = tryContext(d, esFirst);
  if (c == EGL_NO_CONTEXT) c = tryContext(d, !esFirst);
  if (c == EGL_NO_CONTEXT) {
    // Both tries have failed here; the code reported comes from the second.
    error = eglErrorText("eglCreateContext (OpenGL 3.3 core and OpenGL ES 3.0)");
    return nullptr;
  }
  // From here ctx owns the context, so the failure return below destroys it, after the error code
  // has been read.
  auto ctx = std::make_unique<EglContext>(d, c);
  if (!ctx->makeCurrent()) {
    error = eglErrorText("eglMakeCurrent (surfaceless)");
    return nullptr;
  }
  return ctx;
}

}  // namespace gz

#endif  // __EMSCRIPTEN__
