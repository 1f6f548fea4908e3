/*
 * Draws both eyes side by side into one offscreen texture, then draws that texture to the screen
 * through a mesh bent to suit the lenses. After init, a frame calls beginEyes, draws each eye
 * inside its eyeRect, binds the screen's framebuffer and calls distort. The caller has to do that
 * binding, because beginEyes leaves the offscreen framebuffer bound and distort draws to whatever
 * is bound. The texture and the mesh are kept between frames and made again only when their inputs
 * change.
 */
#include "engine/render/gl/gl_stereo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // the browser's WebGL2
#else
#include <epoxy/gl.h>
#endif

namespace gz {

// The correction is a mesh over each eye's half of the screen: every vertex carries the place
// in the eye image its lens shows there (r' = r (1 + k1 r^2 + k2 r^4), worked out on the CPU),
// so a pixel only interpolates and samples. Cells wholly past the lens' view are left out: the
// screen is black there already.
const char* const GlStereoPass::kVertex = R"(
layout(location = 0) in vec2 aPos;  // clip space
layout(location = 1) in vec2 aUv;   // the eye's view, 0..1 inside it
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

const char* const GlStereoPass::kFragment = R"(
in vec2 vUv;
uniform sampler2D uEyeTex;
uniform vec4 uUv;  // the eye's part of the texture: u0, v0, du, dv
layout(location = 0) out vec4 fragColor;
void main() {
  // A soft edge where the lens' view ends; black past it.
  vec2 edge = min(vUv, 1.0 - vUv);
  float fade = clamp(min(edge.x, edge.y) * 40.0, 0.0, 1.0);
  fragColor = vec4(texture(uEyeTex, uUv.xy + vUv * uUv.zw).rgb * fade, 1.0);
}
)";

// Takes over the linked program, which release deletes. A zero program fails before any GL object
// is made.
bool GlStereoPass::init(unsigned program, std::string& error) {
  if (!program) return error = "lens shader: no program", false;
  prog_ = program;
  uUv_ = glGetUniformLocation(prog_, "uUv");
  uEyeTex_ = glGetUniformLocation(prog_, "uEyeTex");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
  // The vertex array records this binding, so buildMesh and distort reach the index buffer just by
  // binding vao_.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBindVertexArray(0);
  return true;
}

// Zeroed handles make a second call harmless, and a zero size never matches what fit works out, so
// the next fit makes the targets again.
void GlStereoPass::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (prog_) glDeleteProgram(prog_);
  fbo_ = color_ = depth_ = vao_ = vbo_ = ibo_ = prog_ = 0;
  meshKey_ = MeshKey{};
  tw_ = th_ = 0;
}

void GlStereoPass::fit(int w, int h) {
  // Each eye renders at the size of its half of the screen.
  const int tw = std::max(2, w / 2 * 2), th = std::max(1, h);
  // An odd width loses a column so the halves stay equal: 1081 gives 1080, 540 for each eye.
  if (tw != tw_ || th != th_) {
    if (!fbo_) {
      glGenFramebuffers(1, &fbo_);
      glGenTextures(1, &color_);
      glGenRenderbuffers(1, &depth_);
    }
    tw_ = tw, th_ = th;
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw_, th_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with only level 0 filled, the texture would be
    // incomplete without this.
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

void GlStereoPass::beginEyes(int w, int h, const Color& clear) {
  fit(w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, tw_, th_);
  // glClear obeys the scissor box and the depth mask, so both are reset before it.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// In texels of the offscreen texture, so it holds only once fit has set the size.
Vec4 GlStereoPass::eyeRect(int eye) const {
  const float half = float(tw_ / 2);
  return Vec4(eye == 0 ? 0 : half, 0, half, float(th_));
}

void GlStereoPass::buildMesh(const StereoView& s, int w, int h) {
  // Any further view setting that shapes the mesh must join this key, or a change to it would
  // leave the old mesh in use.
  const MeshKey key{w,
                    h,
                    tw_,
                    th_,
                    s.k1,
                    s.k2,
                    s.interLens,
                    s.screenToLens,
                    s.trayToLens,
                    Vec4(s.fovLeft, s.fovRight, s.fovBottom, s.fovTop),
                    Vec2(s.screenWidth, s.screenHeight)};
  if (key == meshKey_) return;
  meshKey_ = key;
  // Cells of about kCell pixels: the mapping bends little across one, so interpolating it is
  // off by a fraction of an eye-image texel.
  constexpr float kCell = 16;
  std::vector<float> verts;
  std::vector<uint32_t> idx;
  for (int eye = 0; eye < 2; ++eye) {
    const EyeLayout e = eyeLayout(s, eye, w, h);
    // A viewport 540 wide gives 34 cells of about 15.9 pixels. At least one cell keeps the
    // divisions by nx and ny valid.
    const int nx = std::max(1, int(std::ceil(e.viewport.z / kCell)));
    const int ny = std::max(1, int(std::ceil(e.viewport.w / kCell)));
    const uint32_t base = uint32_t(verts.size() / 4);
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        const Vec2 px(e.viewport.x + e.viewport.z * float(i) / float(nx),
                      e.viewport.y + e.viewport.w * float(j) / float(ny));
        const Vec2 t = seenThroughLens(s, e, px);
        // Places the tangent within the eye's bounds: -0.2 between -1 and 0.6 gives 0.5. Values
        // outside 0..1 are kept, as the culling and the fade need them.
        const Vec2 uv((t.x - e.tan.x) / (e.tan.y - e.tan.x), (t.y - e.tan.z) / (e.tan.w - e.tan.z));
        verts.insert(verts.end(), {px.x / float(w) * 2 - 1, px.y / float(h) * 2 - 1, uv.x, uv.y});
      }
    auto uvAt = [&](int i, int j) {
      const size_t v = (base + size_t(j * (nx + 1) + i)) * 4;
      return Vec2(verts[v + 2], verts[v + 3]);
    };
    eyeFirst_[eye] = uint32_t(idx.size());
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const Vec2 c[4] = {uvAt(i, j), uvAt(i + 1, j), uvAt(i, j + 1), uvAt(i + 1, j + 1)};
        // Past one edge of the view at every corner: nothing of it shows in this cell.
        bool out[4] = {true, true, true, true};
        // A flag survives only if all four corners lie past the same edge. Corners past different
        // edges keep the cell, since the view may still cross it.
        for (const Vec2& q : c) {
          out[0] = out[0] && q.x < 0, out[1] = out[1] && q.x > 1;
          out[2] = out[2] && q.y < 0, out[3] = out[3] && q.y > 1;
        }
        if (out[0] || out[1] || out[2] || out[3]) continue;
        // Rows hold nx + 1 vertices: with nx = 34, cell (1, 2) has a = base + 71, b = 72, d = 106
        // and f = 107, each past base.
        const uint32_t a = base + uint32_t(j * (nx + 1) + i), b = a + 1, d = a + uint32_t(nx + 1),
                       f = d + 1;
        idx.insert(idx.end(), {a, b, f, a, f, d});
      }
    eyeCount_[eye] = uint32_t(idx.size()) - eyeFirst_[eye];
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * 4), verts.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
}

// Returns the number of draw calls, leaving out an eye with no cells. Depth test, blending and
// culling stay off afterwards.
int GlStereoPass::distort(const StereoView& s, int w, int h) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  buildMesh(s, w, h);
  glUseProgram(prog_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, color_);
  glUniform1i(uEyeTex_, 0);
  glBindVertexArray(vao_);
  glViewport(0, 0, w, h);
  glEnable(GL_SCISSOR_TEST);
  int draws = 0;
  for (int eye = 0; eye < 2; ++eye) {
    if (!eyeCount_[eye]) continue;
    const EyeLayout e = eyeLayout(s, eye, w, h);
    glScissor(int(e.viewport.x), int(e.viewport.y), int(e.viewport.z), int(e.viewport.w));
    const Vec4 r = eyeRect(eye);
    // From texels to fractions of the texture: the right eye gets 0.5, 0, 0.5, 1.
    glUniform4f(uUv_, r.x / float(tw_), r.y / float(th_), r.z / float(tw_), r.w / float(th_));
    // With an index buffer bound, the last argument is a byte offset, hence four bytes per index.
    glDrawElements(GL_TRIANGLES, GLsizei(eyeCount_[eye]), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(eyeFirst_[eye]) * 4));
    ++draws;
  }
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  return draws;
}

}  // namespace gz
