#include "engine/render/gl/gl_stereo.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // the browser's WebGL2
#else
#include <epoxy/gl.h>
#endif

namespace gz {

// A full-viewport triangle; the fragment finds which scene direction the lens shows there.
const char* const GlStereoPass::kVertex = R"(
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const GlStereoPass::kFragment = R"(
uniform sampler2D uEyeTex;
uniform vec2 uLens;      // lens centre, pixels
uniform float uPxPerTan; // pixels per tangent unit on the screen
uniform vec4 uTan;       // undistorted view: left, right, bottom, top tangents
uniform vec2 uK;         // k1, k2
uniform vec4 uUv;        // the eye's part of the texture: u0, v0, du, dv
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 t = (gl_FragCoord.xy - uLens) / uPxPerTan;
  float r2 = dot(t, t);
  vec2 w = t * (1.0 + uK.x * r2 + uK.y * r2 * r2);
  vec2 uv = (w - uTan.xz) / (uTan.yw - uTan.xz);
  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) {
    fragColor = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  // A soft edge where the lens' view ends.
  vec2 edge = min(uv, 1.0 - uv);
  float fade = clamp(min(edge.x, edge.y) * 40.0, 0.0, 1.0);
  fragColor = vec4(texture(uEyeTex, uUv.xy + uv * uUv.zw).rgb * fade, 1.0);
}
)";

bool GlStereoPass::init(unsigned program, std::string& error) {
  if (!program) return error = "lens shader: no program", false;
  prog_ = program;
  uLens_ = glGetUniformLocation(prog_, "uLens");
  uPxPerTan_ = glGetUniformLocation(prog_, "uPxPerTan");
  uTan_ = glGetUniformLocation(prog_, "uTan");
  uK_ = glGetUniformLocation(prog_, "uK");
  uUv_ = glGetUniformLocation(prog_, "uUv");
  uEyeTex_ = glGetUniformLocation(prog_, "uEyeTex");
  glGenVertexArrays(1, &vao_);
  return true;
}

void GlStereoPass::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (prog_) glDeleteProgram(prog_);
  fbo_ = color_ = depth_ = vao_ = prog_ = 0;
  tw_ = th_ = 0;
}

void GlStereoPass::fit(int w, int h) {
  // Each eye renders at the size of its half of the screen.
  const int tw = std::max(2, w / 2 * 2), th = std::max(1, h);
  if (tw != tw_ || th != th_) {
    if (!fbo_) {
      glGenFramebuffers(1, &fbo_);
      glGenTextures(1, &color_);
      glGenRenderbuffers(1, &depth_);
    }
    tw_ = tw, th_ = th;
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw_, th_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, tw_, th_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
}

void GlStereoPass::beginEyes(int w, int h) {
  fit(w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, tw_, th_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

Vec4 GlStereoPass::eyeRect(int eye) const {
  const float half = float(tw_ / 2);
  return Vec4(eye == 0 ? 0 : half, 0, half, float(th_));
}

int GlStereoPass::distort(const StereoView& s, int w, int h) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glUseProgram(prog_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, color_);
  glUniform1i(uEyeTex_, 0);
  glUniform2f(uK_, s.k1, s.k2);
  glBindVertexArray(vao_);
  glEnable(GL_SCISSOR_TEST);
  for (int eye = 0; eye < 2; ++eye) {
    const EyeLayout e = eyeLayout(s, eye, w, h);
    glViewport(int(e.viewport.x), int(e.viewport.y), int(e.viewport.z), int(e.viewport.w));
    glScissor(int(e.viewport.x), int(e.viewport.y), int(e.viewport.z), int(e.viewport.w));
    glUniform2f(uLens_, e.lensCentre.x, e.lensCentre.y);
    glUniform1f(uPxPerTan_, e.pxPerTan);
    glUniform4f(uTan_, e.tan.x, e.tan.y, e.tan.z, e.tan.w);
    const Vec4 r = eyeRect(eye);
    glUniform4f(uUv_, r.x / float(tw_), r.y / float(th_), r.z / float(tw_), r.w / float(th_));
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glViewport(0, 0, w, h);
  return 2;
}

}  // namespace gz
