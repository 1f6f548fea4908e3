// The stereo post pass on GL: a render target holding both undistorted eye images side by
// side, and the lens-correction shader that draws them into the two halves of the screen.
// GL state is the caller's: this binds what it uses and leaves a framebuffer of its choice.
#pragma once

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
  /// Makes the eye target fit a w x h screen and binds it for drawing, cleared.
  void beginEyes(int w, int h);
  /// Pixel rectangle of an eye inside the eye target.
  Vec4 eyeRect(int eye) const;
  /// Draws both corrected eyes into the bound framebuffer (w x h). Returns the draw calls.
  int distort(const StereoView& s, int w, int h);

 private:
  // GL names and uniform locations (GLuint / GLint), kept free of the GL header.
  unsigned prog_ = 0, vao_ = 0, fbo_ = 0, color_ = 0, depth_ = 0;
  int uLens_ = -1, uPxPerTan_ = -1, uTan_ = -1, uK_ = -1, uUv_ = -1, uEyeTex_ = -1;
  int tw_ = 0, th_ = 0;
};

}  // namespace gz
