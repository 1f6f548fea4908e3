/*
 * Turns rectangles, radial fills, soft discs, ribbon segments and laid-out text into groups of
 * four vertices appended to one list. A public call works out its corner positions in 3D and their
 * uv, then hands them to push with two four-float blocks that are the same on all four corners and
 * tell the fragment stage what kind of quad it is. Corners go round the quad in order, and a quad
 * that would show nothing is dropped before its first push, so the vertex count stays a multiple
 * of four.
 */
#include "engine/render/quad_batch.h"

#include "engine/render/glyph_atlas.h"
#include "engine/render/text_layout.h"

namespace gz {

namespace {
// Adding half before the cut rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The clamp
// comes first, so 1 ends at 255.5, cut to 255, and brighter colours cannot wrap round to dark.
uint8_t byte(float v) {
  return uint8_t(clamp01(v) * 255.0f + 0.5f);
}
}  // namespace

void QuadBatch::push(const Vec3& p, float u, float v, const Color& c, const float* shape,
                     const float* extra) {
  QuadVertex q;
  q.x = p.x;
  q.y = p.y;
  q.z = p.z;
  q.u = u;
  q.v = v;
  q.r = byte(c.r);
  q.g = byte(c.g);
  q.b = byte(c.b);
  q.a = byte(c.a);
  for (int i = 0; i < 4; ++i) q.shape[i] = shape[i], q.extra[i] = extra[i];
  vertices.push_back(q);
}

void QuadBatch::rect(const Plane2D& pl, float x, float y, float w, float h, float r, const Color& c,
                     float fx0, float fx1, float fy0, float fy1) {
  if (w <= 0 || h <= 0 || fx1 <= fx0 || fy1 <= fy0 || c.a <= 0) return;
  const float hw = w * 0.5f, hh = h * 0.5f;
  const float shape[4] = {hw, hh, r < 0 ? 0 : r, 0};
  const float extra[4] = {float(QuadKind::Shape), 1, 0, 1};
  // uv: position relative to the rectangle's centre, so the corner rounding stays put
  // however much of the rectangle a fill shows.
  const float u0 = -hw + w * fx0, u1 = -hw + w * fx1, v0 = -hh + h * fy0, v1 = -hh + h * fy1;
  // Position and uv are cut by the same fractions. With x = 10, w = 100 and a fill of 0 to 0.25,
  // the quad spans x 10 to 35 and u -50 to -25.
  const float x0 = x + w * fx0, x1 = x + w * fx1, y0 = y + h * fy0, y1 = y + h * fy1;
  push(pl.at(x0, y0), u0, v0, c, shape, extra);
  push(pl.at(x1, y0), u1, v0, c, shape, extra);
  push(pl.at(x1, y1), u1, v1, c, shape, extra);
  push(pl.at(x0, y1), u0, v1, c, shape, extra);
}

void QuadBatch::radial(const Plane2D& pl, float x, float y, float w, float h, float r,
                       const Color& c, float fill, float start, bool clockwise) {
  if (w <= 0 || h <= 0 || fill <= 0 || c.a <= 0) return;
  const float hw = w * 0.5f, hh = h * 0.5f;
  const float shape[4] = {hw, hh, r < 0 ? 0 : r, 0};
  // The quad keeps its full size whatever the fill; the amount, start angle and direction travel
  // as data for the fragment stage to cut the sector.
  const float extra[4] = {float(QuadKind::Radial), clamp01(fill), start, clockwise ? 1.0f : -1.0f};
  push(pl.at(x, y), -hw, -hh, c, shape, extra);
  push(pl.at(x + w, y), hw, -hh, c, shape, extra);
  push(pl.at(x + w, y + h), hw, hh, c, shape, extra);
  push(pl.at(x, y + h), -hw, hh, c, shape, extra);
}

void QuadBatch::softDisc(const Vec3& centre, const Vec3& right, const Vec3& up, const Color& c) {
  if (c.a <= 0) return;
  // Here uv runs from -1 to 1, so the disc has radius 1 in uv units and its real size comes from
  // the lengths of right and up.
  const float shape[4] = {1, 1, 1, 0};
  const float extra[4] = {float(QuadKind::SoftDisc), 1, 0, 1};
  push(centre - right - up, -1, -1, c, shape, extra);
  push(centre + right - up, 1, -1, c, shape, extra);
  push(centre + right + up, 1, 1, c, shape, extra);
  push(centre - right + up, -1, 1, c, shape, extra);
}

void QuadBatch::strip(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1,
                      const Color& ca, const Color& cb) {
  // A shape of huge extent with no rounding: every fragment is inside, so it is a flat quad.
  const float shape[4] = {1e6f, 1e6f, 0, 0};
  const float extra[4] = {float(QuadKind::Shape), 1, 0, 1};
  push(a0, 0, 0, ca, shape, extra);
  push(b0, 0, 0, cb, shape, extra);
  push(b1, 0, 0, cb, shape, extra);
  push(a1, 0, 0, ca, shape, extra);
}

void QuadBatch::text(const Plane2D& pl, const TextLayout& layout, GlyphAtlas& atlas, float alpha) {
  for (const LaidGlyph& g : layout.glyphs()) {
    const AtlasGlyph* a = atlas.get(g.face, g.glyph);
    if (!a || !a->drawn) continue;
    Color c = g.color;
    c.a *= alpha;
    if (c.a <= 0) continue;
    const float shape[4] = {0, 0, 0, 0};
    // Bold thickens the outline by moving the edge threshold of the distance field.
    const float extra[4] = {float(QuadKind::Glyph), 0, 0, g.bold ? 0.09f : 0.0f};
    // Atlas boxes are stored per unit of glyph size: x0 = 0.1 at size 20 starts 2 units right of
    // the glyph's origin.
    const float x0 = g.x + a->x0 * g.size, x1 = g.x + a->x1 * g.size;
    const float y0 = g.y + a->y0 * g.size, y1 = g.y + a->y1 * g.size;
    const float slant = g.italic ? 0.2f : 0.0f;  // shear about the baseline
    // An edge 10 units above the baseline moves 2 to the right, one below it moves left, and the
    // baseline itself stays put.
    const float s0 = slant * (y0 - g.y), s1 = slant * (y1 - g.y);
    push(pl.at(x0 + s0, y0), a->u0, a->v0, c, shape, extra);
    push(pl.at(x1 + s0, y0), a->u1, a->v0, c, shape, extra);
    push(pl.at(x1 + s1, y1), a->u1, a->v1, c, shape, extra);
    push(pl.at(x0 + s1, y1), a->u0, a->v1, c, shape, extra);
  }
}

}  // namespace gz
