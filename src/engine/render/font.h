// Fonts: the Debian font files found at run time, glyph look-up with fallback between faces,
// metrics and signed-distance rasterisation. CPU only (text measuring works headless).
//
// Faces: DejaVu Sans (fonts-dejavu-core) for Latin and Cyrillic, WenQuanYi Micro Hei face 0
// (fonts-wqy-microhei) for Chinese and Japanese. Font names: "DejaVuSans" and
// "WenQuanYiMicroHei"; empty is DejaVu with WenQuanYi for what DejaVu lacks. Files are looked
// for in $GAZEHUB_FONT_DIR, <assets>/fonts, Debian's font folders, then fontconfig's list; a
// missing one is logged once, naming the package to install.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gz {

class App;
struct FontFile;

enum FontFace : int { kFaceDejaVu = 0, kFaceWqy = 1, kFaceCount = 2 };

/// Where one code point is drawn from: a face and its glyph, with the advance in em.
struct GlyphInfo {
  int face = -1;
  int glyph = 0;
  float advance = 0;
};

/// A glyph's signed-distance bitmap: one byte per pixel, 128 on the outline, inside higher.
struct SdfBitmap {
  int width = 0, height = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< box about the pen position, in em, y up
  std::vector<uint8_t> pixels;
};

class Fonts {
 public:
  static Fonts& of(App& app);
  explicit Fonts(App* app = nullptr) : app_(app) {}
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  /// Looks for font files only in dirs (and not in the system's font folders when
  /// systemToo is false). Call before the first text is measured.
  void setSearchDirs(std::vector<std::string> dirs, bool systemToo);

  /// Font id of a font name (see above); an unknown name is logged once and gives the default.
  int resolve(const std::string& name);
  /// The glyph for code point cp from font id's faces, in fallback order. A code point no face
  /// has gives the primary face's "missing" glyph; false when no face could be loaded at all.
  bool glyph(int fontId, uint32_t cp, GlyphInfo& out);
  /// Vertical metrics of font id's primary face, in em (ascent > 0, descent < 0).
  float ascent(int fontId);
  float descent(int fontId);
  /// Distance between baselines in em.
  float lineHeight(int fontId);
  /// True when face loaded (tries to load it on first call).
  bool hasFace(int face);
  /// Rasterises glyph of face at pxPerEm with pad pixels of distance field around it.
  /// False (and out empty) for glyphs with no outline, such as the space.
  bool rasterize(int face, int glyph, float pxPerEm, int pad, SdfBitmap& out);
  /// File a face was loaded from ("" when not loaded).
  std::string facePath(int face);

 private:
  const FontFile* face(int f);
  const FontFile* primary(int fontId);
  void report(const std::string& key, const std::string& msg);
  App* app_;
  std::vector<std::string> dirs_;
  bool systemToo_ = true;
  bool tried_[kFaceCount] = {false, false};
  const FontFile* faces_[kFaceCount] = {nullptr, nullptr};
  std::unordered_map<uint64_t, GlyphInfo> cache_;
  std::vector<std::string> reported_;
};

/// Decodes one UTF-8 code point at s[i], advancing i; malformed bytes give U+FFFD.
uint32_t decodeUtf8(const char* s, size_t n, size_t& i);

}  // namespace gz
