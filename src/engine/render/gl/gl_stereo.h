// The stereo post pass on GL: a render target holding both undistorted eye images side by
// side, and the lens-correction shader that draws them into the two halves of the screen.
// GL state is the caller's: this binds what it uses and leaves a framebuffer of its choice.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/stereo_view.h"

namespace gz {

class GlStereoPass {
 public:
  /// The lens-correction shader's stages (GLSL after the renderer's version header).
  static const char* const kVertex;
  static const char* const kFragment;
  /// Takes the linked program of kVertex and kFragment (owned from then on).
  bool init(unsigned program, std::string& error);
  void release();
  /// Makes the eye target fit a w x h screen (eyeRect then holds for it); binds nothing.
  void fit(int w, int h);
  /// Makes the eye target fit a w x h screen and binds it for drawing, cleared to clear.
  void beginEyes(int w, int h, const Color& clear);
  /// Pixel rectangle of an eye inside the eye target.
  Vec4 eyeRect(int eye) const;
  /// Draws both corrected eyes into the bound framebuffer (w x h). Returns the draw calls.
  int distort(const StereoView& s, int w, int h);

 private:
  /// What the correction mesh was built for: rebuilt when a profile or the screen changes.
  struct MeshKey {
    int w = 0, h = 0, tw = 0, th = 0;
    float k1 = 0, k2 = 0, interLens = 0, screenToLens = 0, trayToLens = 0;
    Vec4 fov{0};
    Vec2 screen{0};
    bool operator==(const MeshKey&) const = default;
  };
  void buildMesh(const StereoView& s, int w, int h);
  // GL names and uniform locations (GLuint / GLint), kept free of the GL header.
  unsigned prog_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, fbo_ = 0, color_ = 0, depth_ = 0;
  int uUv_ = -1, uEyeTex_ = -1;
  int tw_ = 0, th_ = 0;
  MeshKey meshKey_;
  uint32_t eyeFirst_[2] = {0, 0}, eyeCount_[2] = {0, 0};  // in indices
};

}  // namespace gz
