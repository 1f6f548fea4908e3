// A CPU list of textured or shaped quads, the common currency of everything flat the renderer
// draws: interface rectangles and text, immediate-mode labels, 3D text, sprites, particles and
// trails. The renderer draws a whole batch with one shader; the fragment stage tells the kinds
// apart (distance-field glyph, rounded rectangle, radial fill, soft disc).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/math.h"

namespace gz {

class GlyphAtlas;
class TextLayout;

enum class QuadKind : int { Glyph = 0, Shape = 1, Radial = 2, SoftDisc = 3 };

struct QuadVertex {
  float x, y, z;
  float u, v;
  uint8_t r, g, b, a;
  float shape[4];  ///< Shape/Radial: half width, half height, corner radius (in uv units)
  float extra[4];  ///< kind, fill amount, fill start angle (radians), direction (+1 clockwise) /
                   ///< glyph boldness
};

/// Maps a point of a flat layout (x right, y up) into 3D: origin + x * axisX + y * axisY.
struct Plane2D {
  Vec3 origin{0};
  Vec3 axisX{1, 0, 0};
  Vec3 axisY{0, 1, 0};
  Vec3 at(float x, float y) const { return origin + axisX * x + axisY * y; }
};

class QuadBatch {
 public:
  std::vector<QuadVertex> vertices;  ///< 4 per quad: bottom-left, bottom-right, top-right, top-left

  void clear() { vertices.clear(); }
  size_t quadCount() const { return vertices.size() / 4; }
  /// A rectangle (x, y, w, h in plane units) with rounded corners of radius r; only the part
  /// from fx0..fx1, fy0..fy1 (fractions of the rectangle) is drawn, for linear fills.
  void rect(const Plane2D& pl, float x, float y, float w, float h, float r, const Color& c,
            float fx0 = 0, float fx1 = 1, float fy0 = 0, float fy1 = 1);
  /// A rectangle showing the part of a full turn that fill (0..1) covers, starting at angle
  /// start (radians clockwise from up), clockwise or not.
  void radial(const Plane2D& pl, float x, float y, float w, float h, float r, const Color& c,
              float fill, float start, bool clockwise);
  /// A soft round dot of the given radius centred at centre, spanned by the right/up vectors.
  void softDisc(const Vec3& centre, const Vec3& right, const Vec3& up, const Color& c);
  /// A ribbon segment: quad a0-a1-b1-b0 with colours ca at a and cb at b.
  void strip(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, const Color& ca,
             const Color& cb);
  /// Every glyph of a layout, placed through pl (layout units), tinted by its glyph colours.
  void text(const Plane2D& pl, const TextLayout& layout, GlyphAtlas& atlas, float alpha = 1);

 private:
  void push(const Vec3& p, float u, float v, const Color& c, const float* shape,
            const float* extra);
};

}  // namespace gz
