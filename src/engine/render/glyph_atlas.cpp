/*
 * Looks glyphs up in a map and, on a miss, rasterises them and packs them left to right on shelves
 * of one image. A glyph that does not fit sets full_; those already stored are still found until
 * beginFrame clears everything. Pointers from get last until that reset, as growing the map does
 * not move its entries.
 */
#include "engine/render/glyph_atlas.h"

#include <cstring>

namespace gz {

GlyphAtlas::GlyphAtlas(Fonts& fonts) : fonts_(fonts), pixels_(size_t(kSize) * kSize, 0) {
  map_.reserve(2048);
}

void GlyphAtlas::reset() {
  std::memset(pixels_.data(), 0, pixels_.size());
  map_.clear();
  shelfX_ = shelfY_ = 1;
  shelfH_ = 0;
  full_ = false;
  // The cleared image differs everywhere from the last upload, so all rows are marked.
  dirtyY0_ = 0;
  dirtyY1_ = kSize;
}

void GlyphAtlas::beginFrame() {
  if (full_) reset();
}

const AtlasGlyph* GlyphAtlas::get(int face, int glyph) {
  const uint64_t key = (uint64_t(uint32_t(face)) << 32) | uint32_t(glyph);
  if (auto it = map_.find(key); it != map_.end()) return &it->second;
  if (full_) return nullptr;
  AtlasGlyph g;
  if (fonts_.rasterize(face, glyph, kPxPerEm, kPad, scratch_)) {
    const int w = scratch_.width, h = scratch_.height;
    // Shelf packing with a pixel of gap so bilinear filtering never bleeds between glyphs.
    if (shelfX_ + w + 1 > kSize) {
      shelfY_ += shelfH_ + 1;
      shelfX_ = 1;
      shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kSize || w + 2 > kSize) {
      full_ = true;
      return nullptr;
    }
    for (int row = 0; row < h; ++row) {
      // Stored bottom row first so v grows upwards like the glyph's y.
      std::memcpy(&pixels_[size_t(shelfY_ + row) * kSize + size_t(shelfX_)],
                  &scratch_.pixels[size_t(h - 1 - row) * size_t(w)], size_t(w));
    }
    const float inv = 1.0f / float(kSize);
    g.u0 = float(shelfX_) * inv;
    g.u1 = float(shelfX_ + w) * inv;
    g.v0 = float(shelfY_) * inv;
    g.v1 = float(shelfY_ + h) * inv;
    g.x0 = scratch_.x0;
    g.x1 = scratch_.x1;
    g.y0 = scratch_.y0;
    g.y1 = scratch_.y1;
    g.drawn = true;
    if (shelfY_ < dirtyY0_) dirtyY0_ = shelfY_;
    if (shelfY_ + h > dirtyY1_) dirtyY1_ = shelfY_ + h;
    shelfX_ += w + 1;
    if (h > shelfH_) shelfH_ = h;
  }
  // Glyphs with nothing to draw are stored too, so they are not rasterised again.
  return &map_.emplace(key, g).first->second;
}

}  // namespace gz
