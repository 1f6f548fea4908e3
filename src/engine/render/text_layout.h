// Text layout shared by interface text, 3D text and immediate-mode labels: rich-text tags,
// line breaking (at spaces, and between Chinese/Japanese characters), alignment in a box.
// Buffers are kept between calls, so laying out the same texts every frame allocates nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace gz {

class Fonts;

struct TextParams {
  int font = 0;       ///< Fonts id
  float size = 28;    ///< em size, in the box's units
  float width = 0;    ///< box width; 0: as wide as the text (no wrapping)
  float height = 0;   ///< box height; 0: as tall as the text
  int hAlign = 1;     ///< 0 left, 1 centre, 2 right
  int vAlign = 1;     ///< 0 top, 1 middle, 2 bottom
  bool wrap = true;   ///< break lines that are wider than width
  bool rich = false;  ///< interpret <b> <i> <color=...> <size=...>
  bool bold = false, italic = false;
  float lineSpacing = 1;
  Color color{1, 1, 1, 1};
};

/// One glyph placed in the box: pen position on the baseline (box origin bottom-left, y up).
struct LaidGlyph {
  float x, y, size;
  int face, glyph;
  Color color;
  bool bold, italic;
};

class TextLayout {
 public:
  TextLayout();
  /// Lays text out; the result stays valid until the next call.
  void run(Fonts& fonts, std::string_view text, const TextParams& p);
  const std::vector<LaidGlyph>& glyphs() const { return out_; }
  /// Size of the laid-out text (widest line, sum of line heights) and of the box used.
  float contentWidth() const { return contentW_; }
  float contentHeight() const { return contentH_; }
  float boxWidth() const { return boxW_; }
  float boxHeight() const { return boxH_; }
  int lineCount() const { return int(lines_.size()); }
  /// True when a word had to be broken or a line is wider than the box.
  bool overflowed() const { return overflow_; }
  /// Largest size (stepping down by 1 from maxSize to minSize) at which text fits the box.
  float fitSize(Fonts& fonts, std::string_view text, TextParams p, float minSize, float maxSize);

 private:
  struct Item {
    uint32_t cp;
    int face, glyph;
    float advance, size;
    Color color;
    bool bold, italic, space, breakBefore, newline;
  };
  struct Line {
    size_t begin, end;
    float width, size;
  };
  void parse(Fonts& fonts, std::string_view text, const TextParams& p);
  void breakLines(const TextParams& p);
  std::vector<Item> items_;
  std::vector<Line> lines_;
  std::vector<LaidGlyph> out_;
  float contentW_ = 0, contentH_ = 0, boxW_ = 0, boxH_ = 0;
  bool overflow_ = false;
};

/// Parses "#rgb", "#rrggbb", "#rrggbbaa" or a colour name (red, green, blue, white, black,
/// yellow, cyan, magenta, orange, grey/gray, purple, brown, lime, navy). False when unknown.
bool parseColorText(std::string_view s, Color& out);

}  // namespace gz
