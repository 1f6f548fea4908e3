// The OpenGL renderer. Per frame: the meshes, lit and transformed once (mesh_batch.h); per
// camera, one draw of what it sees plus one quad batch for the flat things in the world; then
// one quad batch for the interface. Buffers are kept and reused, so a steady frame allocates
// nothing once the scene's counts have been seen.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/app.h"
#include "engine/render/atmosphere.h"
#include "engine/render/font.h"
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // the browser's WebGL2
#else
#include <epoxy/gl.h>
#endif
#include "engine/render/gl/gl_context.h"
#include "engine/render/gl/gl_shaders.h"
#include "engine/render/gl/gl_stereo.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/mesh_batch.h"
#include "engine/render/model.h"
#include "engine/render/quad_batch.h"
#include "engine/render/render_scene.h"
#include "engine/render/render_system.h"
#include "engine/render/ui_painter.h"
#include "engine/render/world_quads.h"
#include "engine/ui/ui_system.h"

namespace gz {

namespace {

/// Whether two pixel rectangles (x, y, width, height) share any pixel.
bool rectsOverlap(const Vec4& a, const Vec4& b) {
  return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// One struct serves the different shader programs. A uniform that a program lacks keeps location
// -1, which GL ignores in glUniform calls, so shared code can set it without asking.
struct Program {
  GLuint id = 0;
  GLint viewProj = -1, atlas = -1, invViewProj = -1, top = -1, horizon = -1, ground = -1;
  GLint camPos = -1, fogDensity = -1, fogColor = -1, fogHorizon = -1, tex = -1;
  GLint sunDir = -1, sunColor = -1, sunCos = -1;
  GLint model = -1, size = -1, wave = -1, color = -1, deep = -1, sky = -1;
};

// Returns 0 on failure, which GL never uses as a shader name, with the driver's log in error. A
// log longer than the buffer is cut off.
GLuint compile(GLenum type, const std::string& src, std::string& error) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The header goes in front of both sources because GLSL wants its #version line before anything
// else; this is how one shader text serves desktop GL and ES.
bool link(Program& prog, const std::string& header, const char* vs, const char* fs,
          std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, header + vs, error);
  if (!v) return false;
  GLuint f = compile(GL_FRAGMENT_SHADER, header + fs, error);
  if (!f) {
    glDeleteShader(v);
    return false;
  }
  prog.id = glCreateProgram();
  glAttachShader(prog.id, v);
  glAttachShader(prog.id, f);
  glLinkProgram(prog.id);
  // GL only marks attached shaders for deletion, so they live on until the program is deleted and
  // need no further care here.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(prog.id, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    return false;
  }
  auto u = [&](const char* n) { return glGetUniformLocation(prog.id, n); };
  prog.viewProj = u("uViewProj");
  prog.atlas = u("uAtlas");
  prog.invViewProj = u("uInvViewProj");
  prog.top = u("uTop");
  prog.horizon = u("uHorizon");
  prog.ground = u("uGround");
  prog.camPos = u("uCamPos");
  prog.fogDensity = u("uFogDensity");
  prog.fogColor = u("uFogColor");
  prog.fogHorizon = u("uFogHorizon");
  prog.tex = u("uTex");
  prog.sunDir = u("uSunDir");
  prog.sunColor = u("uSunColor");
  prog.sunCos = u("uSunCos");
  prog.model = u("uModel");
  prog.size = u("uSize");
  prog.wave = u("uWave");
  prog.color = u("uColor");
  prog.deep = u("uDeep");
  prog.sky = u("uSky");
  return true;
}

void setColor3(GLint loc, const Color& c, float k = 1) {
  if (loc >= 0) glUniform3f(loc, c.r * k, c.g * k, c.b * k);
}

class GlRenderer final : public RenderSystem {
 public:
  GlRenderer(App& app, std::unique_ptr<GlContext> ctx)
      : app_(app),
        ctx_(std::move(ctx)),
        fonts_(Fonts::of(app)),
        atlas_(fonts_),
        painter_(app, fonts_, atlas_),
        worldQuads_(app, fonts_, atlas_, painter_) {}

  // Runs while ctx_ is still alive, as members are destroyed after this body; the GL objects need
  // that context to be deleted.
  ~GlRenderer() override { release(); }

  bool init(int width, int height, int msaa, std::string& error) {
#ifdef __EMSCRIPTEN__
    es_ = true;
    const int version = 30;  // WebGL2 is OpenGL ES 3.0
#else
    es_ = !epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
#endif
    if (version < 30) {
      error = "OpenGL 3.3 or OpenGL ES 3.0 is needed (this context offers " + description() + ")";
      return false;
    }
    const std::string header =
        es_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
            : "#version 330 core\n";
    if (!link(meshProg_, header, shaders::kMeshVs, shaders::kMeshFs, error) ||
        !link(quadProg_, header, shaders::kQuadVs, shaders::kQuadFs, error) ||
        !link(skyProg_, header, shaders::kSkyVs, shaders::kSkyFs, error) ||
        !link(waterProg_, header, shaders::kWaterVs, shaders::kWaterFs, error) ||
        !link(meshTexProg_, header, shaders::kMeshVs, shaders::kMeshTexturedFs, error))
      return false;
    Program lens;
    if (!link(lens, header, GlStereoPass::kVertex, GlStereoPass::kFragment, error) ||
        !stereo_.init(lens.id, error))
      return false;
    buildMeshPipeline();
    buildWaterPipeline();
    buildQuadPipeline();
    glGenVertexArrays(1, &skyVao_);
    glGenTextures(1, &atlasTex_);
    glBindTexture(GL_TEXTURE_2D, atlasTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, atlas_.pixels());
    atlas_.clearDirty();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (ctx_ && msaa > 1) {
      GLint maxSamples = 0;
      glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
      samples_ = std::min(msaa, int(maxSamples));
    }
    setSize(width, height);
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "GL error 0x%04x while setting up", unsigned(err));
      error = buf;
      return false;
    }
    indices_.reserve(1 << 16);
    cameras_.reserve(8);
    views_.reserve(16);
    worldBatch_.vertices.reserve(4096);
    overlayBatch_.vertices.reserve(8192);
    ready_ = true;
    return true;
  }

  // Sizes below 1 become 1, since a minimised window may report 0 and the aspect ratio divides by
  // the height. An unchanged size returns early and keeps the framebuffers.
  void setSize(int width, int height) override {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == w_ && height == h_) return;
    w_ = width;
    h_ = height;
    if (!ctx_) return;  // the window owns the default framebuffer
    if (!ctx_->makeCurrent()) return;
    deleteTargets();
    glGenFramebuffers(1, &fboResolve_);
    glGenRenderbuffers(1, &colorResolve_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorResolve_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w_, h_);
    glBindFramebuffer(GL_FRAMEBUFFER, fboResolve_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorResolve_);
    // With several samples, drawing goes to fboMs_ with its own colour and depth, and render()
    // copies the result to fboResolve_. Otherwise fboResolve_ is drawn into directly and needs the
    // depth buffer itself.
    if (samples_ > 1) {
      glGenFramebuffers(1, &fboMs_);
      glGenRenderbuffers(1, &colorMs_);
      glGenRenderbuffers(1, &depthMs_);
      glBindRenderbuffer(GL_RENDERBUFFER, colorMs_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, w_, h_);
      glBindRenderbuffer(GL_RENDERBUFFER, depthMs_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, w_, h_);
      glBindFramebuffer(GL_FRAMEBUFFER, fboMs_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorMs_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                depthMs_);
    } else {
      // fboResolve_ is still bound from above, so the attachment below lands on it.
      glGenRenderbuffers(1, &depthMs_);
      glBindRenderbuffer(GL_RENDERBUFFER, depthMs_);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w_, h_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                depthMs_);
    }
  }

  int width() const override {
    return w_;
  }
  int height() const override {
    return h_;
  }
  const RenderStats& stats() const override {
    return stats_;
  }

  std::string description() const override {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // An ES context's version string starts with "OpenGL ES" already.
    return std::string(es_ ? "" : "OpenGL ") + (v ? v : "?") + " / " + (r ? r : "?");
  }

  // Blocks until the GPU has carried out the commands given so far, for instance so that a timing
  // covers the drawing itself.
  void finish() override {
    if (ready_ && (!ctx_ || ctx_->makeCurrent())) glFinish();
  }

  // Gives w_ * h_ * 4 bytes, top row first. In the owned mode it reads fboResolve_, which holds a
  // finished picture only after render().
  bool readPixels(std::vector<uint8_t>& rgba) override {
    if (!ready_ || (ctx_ && !ctx_->makeCurrent())) return false;
    rgba.resize(size_t(w_) * size_t(h_) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx_ ? fboResolve_ : 0);
    if (!ctx_) glReadBuffer(GL_BACK);
    // Rows are stored without padding, which the size of rgba and the row swap below both count
    // on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows run bottom-up; images top-down. The screen is opaque whatever alpha was drawn.
    const size_t row = size_t(w_) * 4;
    // Only the upper half is walked, as each swap settles two rows. With 5 rows, 0 and 4 change
    // places, then 1 and 3, and row 2 stays.
    for (int y = 0; y < h_ / 2; ++y)
      std::swap_ranges(rgba.begin() + long(size_t(y) * row),
                       rgba.begin() + long(size_t(y + 1) * row),
                       rgba.begin() + long(size_t(h_ - 1 - y) * row));
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
  }

  void render() override;

  /// Frees GL objects; the context must be current (or owned).
  void release() {
    if (!ready_) return;
    if (ctx_ && !ctx_->makeCurrent()) return;
    deleteTargets();
    GLuint bufs[] = {meshVbo_, meshIbo_, quadVbo_, quadIbo_, waterVbo_, waterIbo_};
    glDeleteBuffers(6, bufs);
    GLuint vaos[] = {meshVao_, quadVao_, skyVao_, waterVao_};
    glDeleteVertexArrays(4, vaos);
    glDeleteTextures(1, &atlasTex_);
    // Skipped when no model texture was ever uploaded, in which case there is no array to pass.
    if (!modelTex_.empty()) glDeleteTextures(GLsizei(modelTex_.size()), modelTex_.data());
    glDeleteProgram(waterProg_.id);
    glDeleteProgram(meshTexProg_.id);
    glDeleteProgram(meshProg_.id);
    glDeleteProgram(quadProg_.id);
    glDeleteProgram(skyProg_.id);
    stereo_.release();
    ready_ = false;
  }

 private:
  // GL ignores the name 0 when deleting, so this also works before the first setSize() and without
  // multisampling. The zeros set at the end keep a second call from deleting names that GL has
  // given out again.
  void deleteTargets() {
    GLuint fbos[] = {fboMs_, fboResolve_};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {colorMs_, depthMs_, colorResolve_};
    glDeleteRenderbuffers(3, rbs);
    fboMs_ = fboResolve_ = colorMs_ = depthMs_ = colorResolve_ = 0;
  }

  // Records the vertex layout in a vertex array, so drawing needs only that one bind. The
  // attribute numbers 0 to 2 must agree with the mesh shaders' inputs, and the byte offsets with
  // LitVertex: the colour is expected right after three floats, at byte 12.
  void buildMeshPipeline() {
    glGenVertexArrays(1, &meshVao_);
    glBindVertexArray(meshVao_);
    glGenBuffers(1, &meshVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LitVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LitVertex),
                          reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(LitVertex),
                          reinterpret_cast<void*>(offsetof(LitVertex, u)));
    glGenBuffers(1, &meshIbo_);
    // The index buffer binding belongs to the bound vertex array. It is therefore set while
    // meshVao_ is bound, and the array is unbound afterwards so that later binds do not change it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
    glBindVertexArray(0);
  }

  // Attributes 0 to 4 are position, texture coordinates, colour, shape and extra. Colour bytes are
  // normalised, so 255 reaches the shader as 1.0.
  void buildQuadPipeline() {
    glGenVertexArrays(1, &quadVao_);
    glBindVertexArray(quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    const GLsizei st = sizeof(QuadVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, st,
                          reinterpret_cast<void*>(offsetof(QuadVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, st,
                          reinterpret_cast<void*>(offsetof(QuadVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, st,
                          reinterpret_cast<void*>(offsetof(QuadVertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, st,
                          reinterpret_cast<void*>(offsetof(QuadVertex, shape)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, st,
                          reinterpret_cast<void*>(offsetof(QuadVertex, extra)));
    glGenBuffers(1, &quadIbo_);
    ensureQuadIndices(16384);
    glBindVertexArray(0);
  }

  /// Quad indices are the same pattern for every batch; grown (rarely) when a batch is bigger.
  void ensureQuadIndices(size_t quads) {
    if (quads <= quadIndexCapacity_) return;
    // Doubling keeps regrowth rare: from a capacity of 16384, a batch of 20000 quads gives 32768,
    // which also covers later batches up to that size.
    size_t cap = std::max<size_t>(quadIndexCapacity_ * 2, 16384);
    while (cap < quads) cap *= 2;
    std::vector<uint32_t> idx(cap * 6);
    for (size_t q = 0; q < cap; ++q) {
      // Quad q owns the vertices 4q to 4q + 3 and is split along the diagonal from its first to
      // its third corner: quad 2 gives 8, 9, 10 and 8, 10, 11. Batches must add their corners in
      // order around the quad.
      const uint32_t b = uint32_t(q * 4);
      const uint32_t pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
      std::memcpy(&idx[q * 6], pattern, sizeof pattern);
    }
    // The vertex array is bound first, or the index buffer would be attached to whichever one
    // happened to be bound.
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    quadIndexCapacity_ = cap;
  }

  // Sends only the band of rows changed since the last upload; an empty band, with start not below
  // end, means nothing is new. Full-width rows are sent, so the start of the data is simply y0
  // times the row length.
  void uploadAtlas() {
    if (atlas_.dirtyY0() >= atlas_.dirtyY1()) return;
    glBindTexture(GL_TEXTURE_2D, atlasTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int y0 = atlas_.dirtyY0(), y1 = atlas_.dirtyY1();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, GlyphAtlas::kSize, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                    atlas_.pixels() + size_t(y0) * GlyphAtlas::kSize);
    atlas_.clearDirty();
  }

  // Depth and blend state are left to the caller, because quads in the world are tested against
  // meshes and the interface is not.
  void drawQuads(const QuadBatch& b, const Mat4& viewProj) {
    const size_t quads = b.quadCount();
    if (quads == 0) return;
    // Has to come before the draw: building the batch may have put new glyphs into the atlas that
    // its quads already refer to.
    uploadAtlas();
    glUseProgram(quadProg_.id);
    glUniformMatrix4fv(quadProg_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTex_);
    glUniform1i(quadProg_.atlas, 0);
    glBindVertexArray(quadVao_);
    // May replace the index buffer's content, but leaves quadVao_ bound for the draw.
    ensureQuadIndices(quads);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    const GLsizeiptr bytes = GLsizeiptr(b.vertices.size() * sizeof(QuadVertex));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr,
                 GL_STREAM_DRAW);  // orphan: no wait on the last draw
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, b.vertices.data());
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.quads += int(quads);
  }

  /// A camera, or one eye of the stereo camera, as drawn this frame.
  struct View {
    const Camera* cam;
    Vec4 pixels;  // x, y, width, height in the bound target
    Mat4 vp;
    Vec3 camPos;
    int stereoEye;                // -1: the camera's own view
    bool cleared;                 // its target was cleared to its solid colour: no background pass
    int batch;                    // the view's number in meshes_
    uint32_t firstRun, runCount;  // its draws in runs_
  };

  void buildWaterPipeline();
  void syncModelTextures();
  /// A mipmapped RGBA8 texture, repeating, filtered as a model texture asks.
  GLuint makeTexture(int width, int height, const uint8_t* rgba, bool nearest);
  /// Draws once in every pipeline state the frame uses, into every target (see render()).
  void warmPipelines();
  // Pipeline states, set the same way by the frame and by the warm-up.
  void beginMeshPass(bool transparent);
  void endMeshPass();
  void useMeshProgram(const Program& prog, const Mat4& vp, const Vec3& camPos, bool textured);
  void beginWater(const Mat4& vp, const Vec3& camPos);
  void endWater();
  void beginWorldQuads();
  void beginOverlay();
  void drawMeshRuns(const View& v, bool transparent);
  void drawSky(const Camera& cam, const Mat4& vp);
  /// The sky, or a solid colour, at the far plane behind what was drawn.
  void drawBackground(bool solid, const Color& colour, const Mat4& vp);
  void drawWater(const Mat4& vp, const Vec3& camPos);
  /// Resolves the multisampled target into the one that is read.
  void resolve();
  /// The framebuffer the frame draws into: the window's, or the offscreen (multisampled) one.
  GLuint screenTarget() const {
    return ctx_ ? (samples_ > 1 ? fboMs_ : fboResolve_) : 0;
  }
  Vec3 sunDirection() const;

  void prepareMeshes();
  /// Every view of the frame, culled: its pose, pixels and what it sees.
  void planViews(const Camera* stereoCam);
  void addView(const Camera& cam, const Vec4& pixels, const Mat4& view, const Mat4& proj,
               int stereoEye);
  /// The lit vertices and every view's indices, one upload each.
  void uploadMeshes();
  void drawView(const View& v);
  /// Black, or the solid colour of the cameras that cover the whole screen between them (their
  /// background pass is then the clear, which costs a software rasteriser next to nothing).
  Color frameClearColor();
  void drawStereo(const View& left, const View& right);
  void drawStereoIcons();
  void drawFrontEnd();

  App& app_;
  std::unique_ptr<GlContext> ctx_;  // null: drawing into the caller's current context
  Fonts& fonts_;
  GlyphAtlas atlas_;
  UiPainter painter_;
  WorldQuads worldQuads_;
  TextLayout frontEndLayout_;
  bool ready_ = false, es_ = false, warmed_ = false;
  int w_ = 0, h_ = 0, samples_ = 0;
  Program meshProg_, quadProg_, skyProg_, waterProg_, meshTexProg_;
  GLuint waterVao_ = 0, waterVbo_ = 0, waterIbo_ = 0;
  GLsizei waterIndices_ = 0;
  std::vector<GLuint> modelTex_;
  std::vector<DrawRun> runs_;
  GLuint meshVao_ = 0, meshVbo_ = 0, meshIbo_ = 0;
  GLsizeiptr meshVboBytes_ = 0;
  GLuint quadVao_ = 0, quadVbo_ = 0, quadIbo_ = 0, skyVao_ = 0, atlasTex_ = 0;
  GLuint fboMs_ = 0, colorMs_ = 0, depthMs_ = 0, fboResolve_ = 0, colorResolve_ = 0;
  size_t quadIndexCapacity_ = 0;
  MeshBatch meshes_;
  std::vector<uint32_t> indices_;
  std::vector<Camera*> cameras_;
  std::vector<View> views_;
  GLsizeiptr meshIboBytes_ = 0;
  // Rectangles drawn so far in this frame, in pixels from the bottom left. drawCamera() uses them
  // to find overlaps and drawFrontEnd() to place a gaze dot in each.
  std::vector<Vec4> drawnViewports_;
  QuadBatch worldBatch_, overlayBatch_;
  RenderStats stats_;
  GlStereoPass stereo_;
};

void GlRenderer::prepareMeshes() {
  RenderScene& rs = RenderScene::of(app_);
  const RenderSettings& settings = RenderSettings::of(app_);
  SceneLights lights;
  lights.ambientSky = settings.ambientSky;
  lights.ambientGround = settings.ambientGround;
  for (Light* l : rs.lights) {
    if (lights.count >= 4) break;
    lights.dir[lights.count] = l->object().forward();
    lights.color[lights.count++] = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
  }
  if (rs.lights.empty()) {
    // A scene without lights gets a soft key light rather than flat ambient.
    lights.dir[0] = normalizeSafe(Vec3(0.35f, -0.8f, 0.5f));
    lights.color[0] = Vec3(0.85f);
    lights.count = 1;
  }
  // Highlights and detail follow the main camera (split views look from nearly the same place).
  Vec3 eye(0);
  float pxPerUnit = float(h_);
  if (Camera* main = Camera::main(app_)) {
    eye = main->object().position();
    pxPerUnit = 0.5f * main->viewport.w * float(h_) /
                std::tan(0.5f * clamp(main->fieldOfView, 1.0f, 179.0f) * kDeg2Rad);
  }
  meshes_.prepare(app_, lights, eye, pxPerUnit);
}

void GlRenderer::addView(const Camera& cam, const Vec4& pixels, const Mat4& view, const Mat4& proj,
                         int stereoEye) {
  View v;
  v.cam = &cam;
  v.pixels = pixels;
  v.vp = proj * view;
  v.camPos = cam.object().position();
  v.stereoEye = stereoEye;
  // Both eyes fill the eye target, cleared to the camera's colour before they draw.
  v.cleared = stereoEye >= 0 && cam.clearFlags == Camera::ClearFlags::SolidColor;
  ViewCull c;
  c.viewProj = v.vp;
  c.position = Vec3(glm::inverse(view)[3]);  // an eye sits beside the head: its own back faces
  c.forward = cam.object().forward();
  c.ortho = cam.orthographic;
  c.cullingMask = cam.cullingMask;
  v.batch = meshes_.addView(c);
  v.firstRun = v.runCount = 0;
  views_.push_back(v);
}

void GlRenderer::planViews(const Camera* stereoCam) {
  views_.clear();
  for (const Camera* cam : cameras_) {
    if (cam == stereoCam) {
      const StereoView& sv = StereoView::of(app_);
      stereo_.fit(w_, h_);
      // The head as it is now, read again just before the eyes are drawn; the frame's update
      // (and what gameplay saw) used the pose of its start.
      Quat latest;
      const Mat4 head = sv.poseSource && sv.poseSource->latestRotation(*cam, latest)
                            ? cam->viewMatrix(latest)
                            : cam->viewMatrix();
      const Vec2 range = cam->clipRange();
      for (int eye = 0; eye < 2; ++eye)
        addView(*cam, stereo_.eyeRect(eye), eyeView(sv, eye, head),
                eyeProjection(eyeLayout(sv, eye, w_, h_), range.x, range.y), eye);
      continue;
    }
    const Vec4& v = cam->viewport;
    const int x0 = clamp(int(std::lround(v.x * float(w_))), 0, w_);
    const int y0 = clamp(int(std::lround(v.y * float(h_))), 0, h_);
    const int x1 = clamp(int(std::lround((v.x + v.z) * float(w_))), 0, w_);
    const int y1 = clamp(int(std::lround((v.y + v.w) * float(h_))), 0, h_);
    if (x1 <= x0 || y1 <= y0) continue;
    addView(*cam, Vec4(float(x0), float(y0), float(x1 - x0), float(y1 - y0)), cam->viewMatrix(),
            cam->projectionMatrix(float(x1 - x0) / float(y1 - y0)), -1);
  }
}

Color GlRenderer::frameClearColor() {
  const Color black{0, 0, 0, 1};
  if (views_.empty() || views_[0].stereoEye >= 0 ||
      views_[0].cam->clearFlags != Camera::ClearFlags::SolidColor)
    return black;
  const Color c = views_[0].cam->clearColor;
  // A view of that colour drawn where no earlier view touched can take the clear as its
  // background; such views must cover the whole screen, or the clear would show elsewhere.
  auto takesClear = [&](size_t i) {
    const View& v = views_[i];
    const Color& k = v.cam->clearColor;
    if (v.cam->clearFlags != Camera::ClearFlags::SolidColor || k.r != c.r || k.g != c.g ||
        k.b != c.b)
      return false;
    for (size_t j = 0; j < i; ++j)
      if (rectsOverlap(views_[j].pixels, v.pixels)) return false;
    return true;
  };
  double covered = 0;
  for (size_t i = 0; i < views_.size(); ++i) {
    if (views_[i].stereoEye >= 0) return black;  // the lens pass needs black around it
    if (takesClear(i)) covered += double(views_[i].pixels.z) * double(views_[i].pixels.w);
  }
  if (covered < double(w_) * double(h_)) return black;
  for (size_t i = 0; i < views_.size(); ++i) views_[i].cleared = takesClear(i);
  return c;
}

void GlRenderer::uploadMeshes() {
  indices_.clear();
  runs_.clear();
  for (View& v : views_) {
    v.firstRun = uint32_t(runs_.size());
    meshes_.emit(v.batch, indices_, runs_);
    v.runCount = uint32_t(runs_.size()) - v.firstRun;
  }
  stats_.vertices = int(meshes_.litVertexCount());
  stats_.triangles = int(indices_.size() / 3);
  if (indices_.empty()) return;
  glBindVertexArray(meshVao_);
  // Storage is kept and overwritten: the last frame's draws are done by now, and fresh storage
  // every frame costs a software rasteriser megabytes of new pages.
  const GLsizeiptr vbytes = GLsizeiptr(meshes_.litVertexCount() * sizeof(LitVertex));
  glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
  if (vbytes > meshVboBytes_) {
    meshVboBytes_ = std::max<GLsizeiptr>(vbytes, meshVboBytes_ * 2);
    glBufferData(GL_ARRAY_BUFFER, meshVboBytes_, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, meshes_.vertexData());
  const GLsizeiptr ibytes = GLsizeiptr(indices_.size() * 4);
  if (ibytes > meshIboBytes_) {
    meshIboBytes_ = std::max<GLsizeiptr>(ibytes, meshIboBytes_ * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, meshIboBytes_, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, indices_.data());
}

void GlRenderer::drawView(const View& v) {
  const int x0 = int(v.pixels.x), y0 = int(v.pixels.y);
  const int vw = int(v.pixels.z), vh = int(v.pixels.w);
  const Camera& cam = *v.cam;
  ++stats_.cameras;
  drawnViewports_.push_back(Vec4(float(x0), float(y0), float(vw), float(vh)));
  glViewport(x0, y0, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, vw, vh);
  glDepthMask(GL_TRUE);
  // The frame starts fully cleared; a camera only clears depth again where an earlier camera
  // drew (a scissored clear costs a software rasteriser a full pass). Its background (sky or
  // solid colour) is drawn after its meshes, at the far plane, so only empty pixels pay for it.
  const Vec4& mine = drawnViewports_.back();
  bool overlaps = false;
  for (size_t i = 0; i + 1 < drawnViewports_.size(); ++i)
    if (rectsOverlap(mine, drawnViewports_[i])) overlaps = true;
  if (overlaps && cam.clearFlags != Camera::ClearFlags::Nothing) glClear(GL_DEPTH_BUFFER_BIT);
  stats_.instances += meshes_.drawn(v.batch);
  // Opaque meshes, then the background where nothing was drawn, then what blends over both.
  drawMeshRuns(v, false);
  if (!v.cleared) drawSky(cam, v.vp);
  drawWater(v.vp, v.camPos);
  drawMeshRuns(v, true);

  worldQuads_.build(cam, worldBatch_);
  if (!worldBatch_.vertices.empty()) {
    beginWorldQuads();
    drawQuads(worldBatch_, v.vp);
    glDepthMask(GL_TRUE);
  }
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::buildWaterPipeline() {
  // One grid for every water plane, in plane fractions (-0.5..0.5); the shader scales it.
  constexpr int n = 48;
  std::vector<float> grid;
  // 49 points a side make 2401 vertices of two floats, and 48 x 48 cells of two triangles make
  // 13824 indices.
  grid.reserve(size_t((n + 1) * (n + 1) * 2));
  for (int r = 0; r <= n; ++r)
    for (int c = 0; c <= n; ++c) {
      grid.push_back(float(c) / float(n) - 0.5f);
      grid.push_back(float(r) / float(n) - 0.5f);
    }
  std::vector<uint32_t> idx;
  idx.reserve(size_t(n * n * 6));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      // The corners of one cell: a and b in this row, d and e in the next. The first cell has 0,
      // 1, 49 and 50 and gives the triangles 0, 49, 1 and 1, 49, 50. Winding does not matter,
      // since drawWater() switches culling off.
      const uint32_t a = uint32_t(r * (n + 1) + c), b = a + 1, d = a + uint32_t(n + 1), e = d + 1;
      idx.insert(idx.end(), {a, d, b, b, d, e});
    }
  waterIndices_ = GLsizei(idx.size());
  glGenVertexArrays(1, &waterVao_);
  glBindVertexArray(waterVao_);
  glGenBuffers(1, &waterVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, waterVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * 4), grid.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glGenBuffers(1, &waterIbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, waterIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

void GlRenderer::syncModelTextures() {
  Models& models = Models::of(app_);
  while (int(modelTex_.size()) < models.textureCount()) {
    const ModelTexture& t = models.texture(int(modelTex_.size()));
    modelTex_.push_back(makeTexture(t.width, t.height, t.rgba.data(), t.nearest));
  }
}

GLuint GlRenderer::makeTexture(int width, int height, const uint8_t* rgba, bool nearest) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return id;
}

Vec3 GlRenderer::sunDirection() const {
  // Towards the first light (where its light comes from); a default key light without one.
  RenderScene& rs = RenderScene::of(app_);
  for (Light* l : rs.lights) return -l->object().forward();
  // The same direction as the default light in prepareMeshes(); the two must change together, or
  // the sun in the sky and the lit sides of meshes would disagree.
  return -normalizeSafe(Vec3(0.35f, -0.8f, 0.5f));
}

void GlRenderer::drawMeshRuns(const View& v, bool transparent) {
  bool begun = false;
  const Program* current = nullptr;
  const Mat4& vp = v.vp;
  const Vec3& camPos = v.camPos;
  for (uint32_t r = v.firstRun; r < v.firstRun + v.runCount; ++r) {
    const DrawRun& run = runs_[r];
    if (run.transparent != transparent || run.count == 0) continue;
    if (!begun) {
      begun = true;
      beginMeshPass(transparent);
    }
    if (run.texture >= 0 && size_t(run.texture) >= modelTex_.size()) syncModelTextures();
    const bool textured = run.texture >= 0 && size_t(run.texture) < modelTex_.size();
    const Program& prog = textured ? meshTexProg_ : meshProg_;
    if (current != &prog) {
      current = &prog;
      useMeshProgram(prog, vp, camPos, textured);
    }
    if (textured) glBindTexture(GL_TEXTURE_2D, modelTex_[size_t(run.texture)]);
    glDrawElements(GL_TRIANGLES, GLsizei(run.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(run.first) * 4));
    ++stats_.drawCalls;
  }
  if (begun) endMeshPass();
}

void GlRenderer::beginMeshPass(bool transparent) {
  glBindVertexArray(meshVao_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // left-handed world: outward faces wind clockwise on screen
  if (transparent) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
  }
}

void GlRenderer::endMeshPass() {
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
}

void GlRenderer::useMeshProgram(const Program& prog, const Mat4& vp, const Vec3& camPos,
                                bool textured) {
  const RenderSettings& rs = RenderSettings::of(app_);
  glUseProgram(prog.id);
  glUniformMatrix4fv(prog.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
  glUniform3f(prog.camPos, camPos.x, camPos.y, camPos.z);
  glUniform1f(prog.fogDensity, rs.fogDensity);
  setColor3(prog.fogColor, rs.fogColor);
  if (textured) {
    glUniform1i(prog.tex, 0);
    glActiveTexture(GL_TEXTURE0);
  }
}

void GlRenderer::drawSky(const Camera& cam, const Mat4& vp) {
  if (cam.clearFlags != Camera::ClearFlags::Skybox &&
      cam.clearFlags != Camera::ClearFlags::SolidColor)
    return;
  drawBackground(cam.clearFlags == Camera::ClearFlags::SolidColor, cam.clearColor, vp);
}

void GlRenderer::drawBackground(bool solid, const Color& colour, const Mat4& vp) {
  const RenderSettings& rs = RenderSettings::of(app_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(skyProg_.id);
  glUniformMatrix4fv(skyProg_.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(vp)));
  setColor3(skyProg_.top, solid ? colour : rs.skyTop);
  setColor3(skyProg_.horizon, solid ? colour : rs.skyHorizon);
  setColor3(skyProg_.ground, solid ? colour : rs.skyGround);
  const Vec3 sun = sunDirection();
  glUniform3f(skyProg_.sunDir, sun.x, sun.y, sun.z);
  setColor3(skyProg_.sunColor, rs.sunColor);
  const float sunSize = solid ? 0.0f : rs.sunSize;
  if (sunSize > 0)
    glUniform2f(skyProg_.sunCos, std::cos(sunSize * 1.25f), std::cos(sunSize));
  else
    glUniform2f(skyProg_.sunCos, 2, 3);  // above any cosine: no disc, no glow
  setColor3(skyProg_.fogColor, rs.fogColor);
  glUniform1f(skyProg_.fogHorizon, solid || rs.fogDensity <= 0 ? 0.0f : 1.0f);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
}

void GlRenderer::drawWater(const Mat4& vp, const Vec3& camPos) {
  RenderScene& scene = RenderScene::of(app_);
  if (scene.waters.empty()) return;
  beginWater(vp, camPos);
  const float t = float(app_.time().time);
  for (WaterPlane* w : scene.waters) {
    if (!w->isActiveAndEnabled()) continue;
    const Mat4 m = worldMatrix(w->object());
    glUniformMatrix4fv(waterProg_.model, 1, GL_FALSE, glm::value_ptr(m));
    glUniform2f(waterProg_.size, w->size.x, w->size.y);
    glUniform4f(waterProg_.wave, w->waveHeight, w->waveLength, w->waveSpeed, t);
    glUniform4f(waterProg_.color, w->color.r, w->color.g, w->color.b, w->color.a);
    setColor3(waterProg_.deep, w->deepColor);
    glDrawElements(GL_TRIANGLES, waterIndices_, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  }
  endWater();
}

void GlRenderer::beginWater(const Mat4& vp, const Vec3& camPos) {
  const RenderSettings& rs = RenderSettings::of(app_);
  const Vec3 sun = sunDirection();
  glUseProgram(waterProg_.id);
  glUniformMatrix4fv(waterProg_.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
  glUniform3f(waterProg_.camPos, camPos.x, camPos.y, camPos.z);
  glUniform1f(waterProg_.fogDensity, rs.fogDensity);
  setColor3(waterProg_.fogColor, rs.fogColor);
  setColor3(waterProg_.sky, rs.skyHorizon);
  glUniform3f(waterProg_.sunDir, sun.x, sun.y, sun.z);
  setColor3(waterProg_.sunColor, rs.sunColor);
  glBindVertexArray(waterVao_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);  // seen from below too
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::endWater() {
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void GlRenderer::beginWorldQuads() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);  // blended: test against meshes, do not hide each other
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::beginOverlay() {
  glViewport(0, 0, w_, h_);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::resolve() {
  if (!ctx_ || samples_ <= 1) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fboMs_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fboResolve_);
  glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Adds the gaze dots and the help strip to the overlay batch after the rest, so they lie on top.
// Coordinates start at the bottom left like the viewports, which puts the strip at the lower edge.
void GlRenderer::drawFrontEnd() {
  // Sizes follow the shorter side and do not shrink below 1: at 1920 x 1080 the unit is 1080 /
  // 405, about 2.67, and the dot's radius of 4 units about 10.7 pixels.
  const float unit = std::max(1.0f, float(std::min(w_, h_)) / 405.0f);
  if (overlay.reticle) {
    Plane2D pl;
    for (const Vec4& v : drawnViewports_) {
      const float cx = v.x + v.z * 0.5f, cy = v.y + v.w * 0.5f, r = 4 * unit;
      // A darker disc one unit larger lies under the white one, so the dot stays visible on bright
      // ground.
      overlayBatch_.rect(pl, cx - r - unit, cy - r - unit, 2 * (r + unit), 2 * (r + unit), r + unit,
                         Color{0, 0, 0, 0.5f});
      overlayBatch_.rect(pl, cx - r, cy - r, 2 * r, 2 * r, r, Color{1, 1, 1, 0.9f});
    }
  }
  if (!overlay.help.empty()) {
    TextParams p;
    p.size = 11 * unit;
    // The 12 units are the left and right margins of 6 each; the text is moved by the first of
    // them below.
    p.width = float(w_) - 12 * unit;
    p.hAlign = 1;
    p.vAlign = 2;
    p.color = Color{1, 1, 1, 0.95f};
    frontEndLayout_.run(fonts_, overlay.help, p);
    // The text has to be laid out first, as its height decides the strip's; 4 units are left above
    // and below.
    const float h = frontEndLayout_.contentHeight() + 8 * unit;
    Plane2D pl;
    overlayBatch_.rect(pl, 0, 0, float(w_), h, 0, Color{0, 0, 0, 0.55f});
    pl.origin = Vec3(6 * unit, 4 * unit, 0);
    overlayBatch_.text(pl, frontEndLayout_, atlas_);
  }
}

// Both eyes into the eye target, then the lens correction into the screen's two halves.
void GlRenderer::drawStereo(const View& left, const View& right) {
  const StereoView& sv = StereoView::of(app_);
  const Camera& cam = *left.cam;
  stereo_.beginEyes(w_, h_, left.cleared ? cam.clearColor : Color{0, 0, 0, 1});
  drawView(left);
  drawView(right);
  glBindFramebuffer(GL_FRAMEBUFFER, screenTarget());
  stats_.drawCalls += stereo_.distort(sv, w_, h_);
  glBindVertexArray(0);
  // Straight ahead shows at each lens centre: that is where the gaze dot belongs.
  for (int eye = 0; eye < 2 && drawnViewports_.size() >= 2; ++eye) {
    Vec4& v = drawnViewports_[drawnViewports_.size() - 2 + size_t(eye)];
    const Vec2 c = eyeLayout(sv, eye, w_, h_).lensCentre;
    v = Vec4(c.x - v.z * 0.5f, c.y - v.w * 0.5f, v.z, v.w);
  }
}

// The kit's own marks: the centre divider, the gear (settings) and the close cross.
void GlRenderer::drawStereoIcons() {
  if (!StereoView::of(app_).icons) return;
  const StereoIcons ic = stereoIcons(w_, h_);
  Plane2D pl;
  const Color white{1, 1, 1, 0.92f}, shade{0, 0, 0, 0.45f};
  overlayBatch_.rect(pl, ic.divider.x, ic.divider.y, ic.divider.z, ic.divider.w, 0,
                     Color{1, 1, 1, 0.6f});
  // Gear: a ring of teeth around a disc with a hole.
  const Vec4& g = ic.gear;
  const float cx = g.x + g.z * 0.5f, cy = g.y + g.w * 0.5f, r = g.z * 0.5f;
  overlayBatch_.rect(pl, g.x - 2, g.y - 2, g.z + 4, g.w + 4, r + 2, shade);
  // Eight teeth at steps of an eighth of a turn, placed at 0.78 of the radius so that the disc
  // drawn next covers their inner ends.
  for (int i = 0; i < 8; ++i) {
    const float a = float(i) * 0.785398f, t = r * 0.22f;
    const float tx = cx + std::cos(a) * r * 0.78f, ty = cy + std::sin(a) * r * 0.78f;
    overlayBatch_.rect(pl, tx - t, ty - t, 2 * t, 2 * t, t * 0.3f, white);
  }
  overlayBatch_.rect(pl, cx - r * 0.62f, cy - r * 0.62f, r * 1.24f, r * 1.24f, r * 0.62f, white);
  overlayBatch_.rect(pl, cx - r * 0.26f, cy - r * 0.26f, r * 0.52f, r * 0.52f, r * 0.26f,
                     Color{0.1f, 0.1f, 0.1f, 1});
  // Close: two diagonals of small squares.
  const Vec4& c = ic.close;
  overlayBatch_.rect(pl, c.x - 2, c.y - 2, c.z + 4, c.w + 4, c.z * 0.5f + 2, shade);
  const float dot = c.z * 0.13f;
  for (int i = 0; i <= 8; ++i) {
    // k runs from 0.18 to 0.82 in steps of 0.08, evenly inside the icon. At i = 4 it is 0.5, where
    // the two diagonals cross.
    const float k = 0.18f + 0.64f * float(i) / 8;
    overlayBatch_.rect(pl, c.x + c.z * k - dot, c.y + c.w * k - dot, 2 * dot, 2 * dot, dot * 0.4f,
                       white);
    overlayBatch_.rect(pl, c.x + c.z * k - dot, c.y + c.w * (1 - k) - dot, 2 * dot, 2 * dot,
                       dot * 0.4f, white);
  }
}

void GlRenderer::render() {
  if (!ready_ || (ctx_ && !ctx_->makeCurrent())) return;
  if (!warmed_) warmPipelines();
  stats_ = RenderStats{};
  atlas_.beginFrame();

  RenderScene& rs = RenderScene::of(app_);
  prepareMeshes();
  cameras_.clear();
  for (Camera* c : rs.cameras)
    if (c->isActiveAndEnabled()) cameras_.push_back(c);
  for (size_t i = 1; i < cameras_.size(); ++i)  // stable: equal depths keep enable order
    for (size_t j = i; j > 0 && cameras_[j - 1]->depth > cameras_[j]->depth; --j)
      std::swap(cameras_[j - 1], cameras_[j]);
  const Camera* stereoCam = StereoView::of(app_).enabled ? Camera::main(app_) : nullptr;
  planViews(stereoCam);
  meshes_.light();
  uploadMeshes();
  glBindFramebuffer(GL_FRAMEBUFFER, screenTarget());
  glViewport(0, 0, w_, h_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const Color c = frameClearColor();
  glClearColor(c.r, c.g, c.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawnViewports_.clear();
  for (size_t i = 0; i < views_.size(); ++i) {
    if (views_[i].stereoEye == 0 && i + 1 < views_.size()) {
      drawStereo(views_[i], views_[i + 1]);
      ++i;
    } else {
      drawView(views_[i]);
    }
    glFlush();  // lets a software rasteriser's threads start on this view while the next is set up
  }

  // The interface over every camera, in pixels.
  beginOverlay();
  overlayBatch_.clear();
  // Screen-space canvases cannot be seen through the lenses: while the kit draws both eyes,
  // only its own marks go over them (the games put what must be read into the world).
  if (!stereoCam) painter_.paintOverlay(w_, h_, overlayBatch_);
  if (stereoCam) drawStereoIcons();
  drawFrontEnd();
  drawQuads(overlayBatch_, glm::ortho(0.0f, float(w_), 0.0f, float(h_), -1.0f, 1.0f));
  glDisable(GL_BLEND);
  resolve();
  glBindVertexArray(0);
  // A software rasteriser starts on the interface pass now, while the rest of the frame (a scene
  // switch at its end, the next update) runs, instead of at the swap or the next frame's draws.
  glFlush();
}

// A software rasteriser, like many phone drivers, builds a pipeline's machine code at its first
// draw in each state and target, 3-7 ms each here: the first frame of whichever scene first uses
// meshes, the sky, water or the eye target would pay for it. So before the first frame every
// state the frame uses is drawn once into every target: the meshes as a triangle of no area, the
// rest into one pixel that the frame's clear then covers.
void GlRenderer::warmPipelines() {
  warmed_ = true;
  // The mesh buffers get their usual size at once, written so their pages exist before a scene
  // fills them; all zeros, so the first three indices name one point.
  meshVboBytes_ = GLsizeiptr(1 << 17) * GLsizeiptr(sizeof(LitVertex));
  meshIboBytes_ = GLsizeiptr(1 << 19) * 4;
  {
    std::vector<uint8_t> zeros(size_t(std::max(meshVboBytes_, meshIboBytes_)));
    glBindVertexArray(meshVao_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBufferData(GL_ARRAY_BUFFER, meshVboBytes_, zeros.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, meshIboBytes_, zeros.data(), GL_STREAM_DRAW);
  }
  const uint8_t texel[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                             255, 255, 255, 255, 255, 255, 255, 255};
  const GLuint textures[2] = {makeTexture(2, 2, texel, true), makeTexture(2, 2, texel, false)};
  QuadBatch dot;
  dot.rect(Plane2D{}, 0, 0, 1, 1, 0, Color{0, 0, 0, 0});
  const Mat4 id(1);
  const Vec3 origin(0);
  for (int target = 0; target < 2; ++target) {
    if (target == 0) {
      stereo_.beginEyes(w_, h_, Color{0, 0, 0, 1});
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, screenTarget());
      glViewport(0, 0, w_, h_);
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    for (bool transparent : {false, true}) {
      beginMeshPass(transparent);
      useMeshProgram(meshProg_, id, origin, false);
      glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
      useMeshProgram(meshTexProg_, id, origin, true);
      for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
      }
      endMeshPass();
    }
    drawBackground(true, Color{0, 0, 0, 1}, id);
    beginWater(id, origin);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    endWater();
    beginWorldQuads();
    drawQuads(dot, id);
    glDepthMask(GL_TRUE);
  }
  beginOverlay();
  glEnable(GL_SCISSOR_TEST);
  drawQuads(dot, id);
  glDisable(GL_BLEND);
  stereo_.distort(StereoView::of(app_), w_, h_);
  resolve();
  glDeleteTextures(2, textures);
  glBindVertexArray(0);
}

}  // namespace

// The new context is current when it comes back, and init() depends on that for its first GL
// calls. It then belongs to the renderer, so it goes away with it.
std::unique_ptr<RenderSystem> RenderSystem::createOffscreen(App& app, int width, int height,
                                                            std::string& error, int msaa) {
  auto ctx = createSurfacelessContext(error);
  if (!ctx) return nullptr;
  auto r = std::make_unique<GlRenderer>(app, std::move(ctx));
  if (!r->init(width, height, msaa, error)) return nullptr;
  return r;
}

// The caller's context has to be current now and at each later call, as this renderer has none to
// switch to. It starts at 1 x 1 without multisampling and expects setSize() with the window's real
// size.
std::unique_ptr<RenderSystem> RenderSystem::createForCurrentContext(App& app, std::string& error) {
  auto r = std::make_unique<GlRenderer>(app, nullptr);
  if (!r->init(1, 1, 0, error)) return nullptr;
  return r;
}

// Removes an earlier renderer first, so that the world does not go on calling it. The app owns the
// new one, and the returned reference is good until uninstall().
RenderSystem& RenderSystem::install(App& app, std::unique_ptr<RenderSystem> r) {
  uninstall(app);
  // Taken before the move, after which r is empty.
  RenderSystem& ref = *r;
  app.installModule<RenderSystem>(std::move(r));
  app.world().addSubsystem(&ref);
  return ref;
}

void RenderSystem::uninstall(App& app) {
  if (RenderSystem* old = app.module<RenderSystem>()) {
    // The world holds only a bare pointer, so it has to let go of it before the module is removed.
    // With no renderer installed nothing happens.
    app.world().removeSubsystem(old);
    app.removeModule<RenderSystem>();
  }
}

RenderSystem* RenderSystem::of(App& app) {
  return app.module<RenderSystem>();
}

}  // namespace gz
