// GL contexts the renderer can own: an EGL surfaceless context (no display, no window).
#pragma once

#include <memory>
#include <string>

namespace gz {

class GlContext {
 public:
  virtual ~GlContext() = default;
  /// Makes the context current on this thread; false when that fails.
  virtual bool makeCurrent() = 0;
};

/// An OpenGL 3.3 core context (or OpenGL ES 3.0 when desktop GL is missing, or first when the
/// environment has GAZEHUB_GL=es) on Mesa's surfaceless EGL platform, current on return.
/// Null, with error set, when EGL cannot make one.
std::unique_ptr<GlContext> createSurfacelessContext(std::string& error);

}  // namespace gz
