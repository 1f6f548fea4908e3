// The renderer module: draws an app's cameras, interface and labels with OpenGL 3.3 core or
// OpenGL ES 3.0. Installed into an App it draws at the end of every frame; without one (the
// headless runner) nothing is drawn and no GL is needed.
//
// Two targets: offscreen (EGL surfaceless + a framebuffer, no display needed) for screenshots,
// tours, tests and benchmarks; or the GL context current on this thread (the window's).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace gz {

class App;

/// Counts of the last rendered frame.
struct RenderStats {
  int drawCalls = 0;
  int instances = 0;  ///< meshes drawn (after culling), over all cameras
  int quads = 0;      ///< flat quads: interface, text, sprites, particles, trails
  int cameras = 0;    ///< views drawn (a stereo camera's eyes count one each)
  int vertices = 0;   ///< mesh vertices transformed and lit on the CPU (each once a frame)
  int triangles = 0;  ///< mesh triangles handed to GL, over all views
};

/// Things the desktop front end draws over the frame.
struct FrontEndOverlay {
  std::string help;      ///< a line of help text at the bottom of the screen
  bool reticle = false;  ///< a gaze dot at the centre of each camera's viewport
};

class RenderSystem : public Subsystem {
 public:
  ~RenderSystem() override = default;

  /// An offscreen renderer of width x height pixels, with msaa samples per pixel (0: none; 4
  /// for stills: software rasterisers pay for every sample); null with error set without GL.
  static std::unique_ptr<RenderSystem> createOffscreen(App& app, int width, int height,
                                                       std::string& error, int msaa = 0);
  /// A renderer drawing into the GL context current on this thread (default framebuffer).
  static std::unique_ptr<RenderSystem> createForCurrentContext(App& app, std::string& error);
  /// Makes r the app's renderer: it then draws after every frame. Returns it.
  static RenderSystem& install(App& app, std::unique_ptr<RenderSystem> r);
  /// Removes (and destroys) the app's renderer; its GL context must still be usable.
  static void uninstall(App& app);
  /// The app's renderer, or null (headless).
  static RenderSystem* of(App& app);

  /// Size of the target in pixels (offscreen: reallocates the framebuffer).
  virtual void setSize(int width, int height) = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Draws the world as it is now.
  virtual void render() = 0;
  /// Reads the last rendered image: RGBA, top row first. False when nothing can be read.
  virtual bool readPixels(std::vector<uint8_t>& rgba) = 0;
  /// Waits until the GPU has finished the submitted work.
  virtual void finish() = 0;
  /// "OpenGL 4.5 (Core Profile) Mesa ..." or "OpenGL ES 3.2 ...".
  virtual std::string description() const = 0;
  virtual const RenderStats& stats() const = 0;

  FrontEndOverlay overlay;
  /// When false, frameEnd does not draw (frames are drawn by calling render()).
  bool drawEveryFrame = true;

  void frameEnd() override {
    if (drawEveryFrame) render();
  }
};

}  // namespace gz
