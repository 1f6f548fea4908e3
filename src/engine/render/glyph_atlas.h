// The glyph atlas: signed-distance glyphs packed into one 8-bit image, filled on demand.
// One size serves every text size (the distance field scales). When it is full it starts over
// at the next frame, so glyphs of long-gone texts do not hold space for ever.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/font.h"

namespace gz {

struct AtlasGlyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  ///< texture rectangle (v0 at the glyph's bottom)
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< quad about the pen position, in em, y up
  bool drawn = false;                    ///< false for glyphs without outline (spaces)
};

class GlyphAtlas {
 public:
  static constexpr int kSize = 2048;
  static constexpr float kPxPerEm = 40;
  static constexpr int kPad = 5;  ///< distance-field reach in atlas pixels

  explicit GlyphAtlas(Fonts& fonts);
  /// The glyph's place, rasterising it on first use; null when the atlas is full.
  const AtlasGlyph* get(int face, int glyph);
  /// Starts over if a glyph did not fit since the last call. Call at the start of a frame.
  void beginFrame();
  const uint8_t* pixels() const { return pixels_.data(); }
  /// Rows changed since clearDirty ([y0, y1), empty when y0 >= y1).
  int dirtyY0() const { return dirtyY0_; }
  int dirtyY1() const { return dirtyY1_; }
  void clearDirty() { dirtyY0_ = kSize, dirtyY1_ = 0; }
  size_t glyphCount() const { return map_.size(); }

 private:
  void reset();
  Fonts& fonts_;
  std::vector<uint8_t> pixels_;
  std::unordered_map<uint64_t, AtlasGlyph> map_;
  SdfBitmap scratch_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  bool full_ = false;
  int dirtyY0_ = 0, dirtyY1_ = kSize;
};

}  // namespace gz
