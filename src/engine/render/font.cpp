/*
 * Finds the font files, parses them with stb_truetype and answers questions about glyphs and
 * metrics in em, so those answers do not depend on a pixel size. Look-ups go through face(), which
 * searches the folders once per face and keeps the outcome, a failure included, until
 * setSearchDirs() resets it. glyph() puts a cache per font id and code point in front of that and
 * falls back from one face to the other. Loaded files stay in a process-wide map, which is why
 * Fonts objects can share them and hold bare pointers.
 */
#include "engine/render/font.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "engine/app.h"

// The one translation unit with stb_truetype's code; static so nothing clashes with a libstb
// that another part of the program might link.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace gz {

// The stb_truetype info keeps a pointer into data, so data must stay unchanged for as long as info
// is used.
struct FontFile {
  std::string path;
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float ascent = 0, descent = 0, lineGap = 0;  // em
};

namespace {

struct FaceSpec {
  const char* name;     // the name gameplay uses
  const char* file;     // the file Debian installs
  const char* package;  // the Debian package that installs it
};
// Indexed by the FontFace values, so the rows must keep the order of that enum.
const FaceSpec kFaces[kFaceCount] = {
    {"DejaVuSans", "DejaVuSans.ttf", "fonts-dejavu-core"},
    {"WenQuanYiMicroHei", "wqy-microhei.ttc", "fonts-wqy-microhei"},
};

bool isFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/// Depth-limited search of dir for a file named name.
std::string findIn(const std::string& dir, const char* name, int depth) {
  const std::string direct = dir + "/" + name;
  if (isFile(direct)) return direct;
  if (depth <= 0) return "";
  DIR* d = opendir(dir.c_str());
  if (!d) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    // Also skips "." and "..", which would lead back to this folder or its parent.
    if (e->d_name[0] == '.') continue;
    const std::string sub = dir + "/" + e->d_name;
    struct stat st;
    // stat follows links, so a linked folder is entered too; the shrinking depth is what ends a
    // loop of links.
    if (stat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    found = findIn(sub, name, depth - 1);
    if (!found.empty()) break;
  }
  closedir(d);
  return found;
}

#ifndef __EMSCRIPTEN__
/// Asks fontconfig for every font file it knows and picks the one named name.
std::string findWithFontconfig(const char* name) {
  FILE* p = popen("fc-list -f '%{file}\\n' 2>/dev/null", "r");
  if (!p) return "";
  std::string found;
  char line[4096];
  const size_t n = std::strlen(name);
  // The slash test makes the whole file name match: for DejaVuSans.ttf, /x/DejaVuSans.ttf passes
  // and /x/OldDejaVuSans.ttf does not. The first match is kept, while the rest of the list is
  // still read to its end.
  while (std::fgets(line, sizeof line, p)) {
    size_t len = std::strlen(line);
    while (len && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
    if (len >= n + 1 && std::strcmp(line + len - n, name) == 0 && line[len - n - 1] == '/' &&
        found.empty())
      found = line;
  }
  pclose(p);
  return found;
}
#endif

/// Loaded font files, shared by every app of the process: they are large and never change.
std::map<std::string, std::unique_ptr<FontFile>>& fileCache() {
  static std::map<std::string, std::unique_ptr<FontFile>> cache;
  return cache;
}

// Only a success enters the cache, so after a failure another Fonts object goes to the disk again.
const FontFile* loadFile(const std::string& path, std::string& error) {
  auto& cache = fileCache();
  if (auto it = cache.find(path); it != cache.end()) return it->second.get();
  auto f = std::make_unique<FontFile>();
  f->path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return nullptr;
  }
  f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const int offset = stbtt_GetFontOffsetForIndex(f->data.data(), 0);  // face 0 of a collection
  if (offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
    error = path + " is not a TrueType font";
    return nullptr;
  }
  int a, d, g;
  stbtt_GetFontVMetrics(&f->info, &a, &d, &g);
  // Scaling to one pixel per em means dividing by the font's units per em: with 2048 units, an
  // ascent of 1536 becomes 0.75.
  const float s = stbtt_ScaleForMappingEmToPixels(&f->info, 1.0f);
  f->ascent = float(a) * s;
  f->descent = float(d) * s;
  f->lineGap = float(g) * s;
  // Taken before the move. It stays valid because the map holds a unique_ptr, whose target does
  // not move when the map changes.
  const FontFile* raw = f.get();
  cache.emplace(path, std::move(f));
  return raw;
}

// Only decides whether glyph() reports the missing font package; it has no part in choosing a
// face.
bool isCjk(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x2FFFF);
}

}  // namespace

Fonts& Fonts::of(App& app) {
  Fonts& f = app.shared<Fonts>();
  // Without the app, report() would write to stderr and face() would leave out the app's own font
  // folder.
  f.app_ = &app;
  return f;
}

Fonts::~Fonts() = default;

void Fonts::setSearchDirs(std::vector<std::string> dirs, bool systemToo) {
  dirs_ = std::move(dirs);
  systemToo_ = systemToo;
  // Glyphs are dropped with the faces because a cached entry holds a glyph index of the file that
  // was loaded before. Files already read stay in the process-wide cache.
  for (int i = 0; i < kFaceCount; ++i) tried_[i] = false, faces_[i] = nullptr;
  cache_.clear();
}

void Fonts::report(const std::string& key, const std::string& msg) {
  for (const auto& r : reported_)
    if (r == key) return;
  reported_.push_back(key);
  if (app_)
    app_->log().error(msg);
  else
    std::fprintf(stderr, "error: %s\n", msg.c_str());
}

const FontFile* Fonts::face(int f) {
  if (f < 0 || f >= kFaceCount) return nullptr;
  if (tried_[f]) return faces_[f];
  // Set before the search, so a missing font costs one search instead of one per glyph.
  tried_[f] = true;
  const FaceSpec& face = kFaces[f];
  // The first folder with the file wins: the environment's folder, then dirs_, then the app's
  // assets. With systemToo_ off only dirs_ remains, so the result does not depend on the machine's
  // set-up.
  std::vector<std::string> where = dirs_;
  if (const char* env = std::getenv("GAZEHUB_FONT_DIR"); env && *env && systemToo_)
    where.insert(where.begin(), env);
  if (app_ && systemToo_) where.push_back(app_->assetDir() + "/fonts");
  std::string path;
  for (const auto& d : where)
    if (path.empty()) path = findIn(d, face.file, 0);
  std::string looked;
  for (const auto& d : where) looked += (looked.empty() ? "" : ", ") + d;
  if (path.empty() && systemToo_) {
    // Debian's own folders first, then whatever fontconfig knows.
    for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/wqy"})
      if (path.empty()) path = findIn(d, face.file, 0);
    for (const char* d : {"/usr/share/fonts", "/usr/local/share/fonts"})
      if (path.empty()) path = findIn(d, face.file, 4);
    if (path.empty())
      if (const char* home = std::getenv("HOME"))
        path = findIn(std::string(home) + "/.local/share/fonts", face.file, 3);
#ifndef __EMSCRIPTEN__
    if (path.empty()) path = findWithFontconfig(face.file);
#endif
    looked += std::string(looked.empty() ? "" : ", ") +
              "/usr/share/fonts, /usr/local/share/fonts, fontconfig";
  }
  if (path.empty()) {
    report(std::string("face:") + face.name, std::string("font ") + face.name + ": " + face.file +
                                                 " not found (looked in " + looked +
                                                 "); install the Debian package " + face.package);
    return nullptr;
  }
  std::string error;
  faces_[f] = loadFile(path, error);
  if (!faces_[f])
    report(std::string("face:") + face.name, std::string("font ") + face.name + ": " + error +
                                                 "; reinstall the Debian package " + face.package);
  return faces_[f];
}

bool Fonts::hasFace(int f) {
  return face(f) != nullptr;
}

std::string Fonts::facePath(int f) {
  const FontFile* ff = face(f);
  return ff ? ff->path : "";
}

int Fonts::resolve(const std::string& name) {
  if (name.empty() || name == kFaces[kFaceDejaVu].name) return kFaceDejaVu;
  if (name == kFaces[kFaceWqy].name) return kFaceWqy;
  // Common spellings of the same fonts.
  if (name == "DejaVu Sans" || name == "DejaVuSans.ttf") return kFaceDejaVu;
  if (name == "WenQuanYi Micro Hei" || name == "wqy-microhei") return kFaceWqy;
  report("name:" + name,
         "unknown font \"" + name + "\" (known: DejaVuSans, WenQuanYiMicroHei); using the default");
  return kFaceDejaVu;
}

bool Fonts::glyph(int fontId, uint32_t cp, GlyphInfo& out) {
  // The font id fills the upper 32 bits: id 1 with U+4E2D gives 0x0000000100004E2D. The same
  // character under two font ids thus gets two entries, as their fallback orders differ.
  const uint64_t key = (uint64_t(uint32_t(fontId)) << 32) | cp;
  if (auto it = cache_.find(key); it != cache_.end()) {
    out = it->second;
    return out.face >= 0;
  }
  const int order[2] = {fontId == kFaceWqy ? kFaceWqy : kFaceDejaVu,
                        fontId == kFaceWqy ? kFaceDejaVu : kFaceWqy};
  GlyphInfo g;
  for (int f : order) {
    const FontFile* ff = face(f);
    if (!ff) continue;
    const int idx = stbtt_FindGlyphIndex(&ff->info, int(cp));
    // Glyph index 0 is TrueType's missing glyph, so this face lacks the character and the next one
    // is asked.
    if (idx == 0) continue;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&ff->info, idx, &adv, &lsb);
    g = GlyphInfo{f, idx, float(adv) * stbtt_ScaleForMappingEmToPixels(&ff->info, 1.0f)};
    break;
  }
  if (g.face < 0) {
    // Nobody has it: draw the primary face's missing-glyph box and say which font would help.
    for (int f : order)
      if (const FontFile* ff = face(f)) {
        int adv, lsb;
        stbtt_GetGlyphHMetrics(&ff->info, 0, &adv, &lsb);
        g = GlyphInfo{f, 0, float(adv) * stbtt_ScaleForMappingEmToPixels(&ff->info, 1.0f)};
        break;
      }
    if (cp > 0x20 && isCjk(cp) && !face(kFaceWqy))
      report("cjk",
             "no font for Chinese/Japanese text; install the Debian package fonts-wqy-microhei");
  }
  if (cache_.empty()) cache_.reserve(2048);  // one allocation for the common case
  // Misses are stored as well, so a character that no face has is searched for once.
  cache_.emplace(key, g);
  out = g;
  return g.face >= 0;
}

// Falls back to the other face when the wanted one did not load, so metrics and drawn glyphs still
// come from the same file.
const FontFile* Fonts::primary(int fontId) {
  const int first = fontId == kFaceWqy ? kFaceWqy : kFaceDejaVu;
  const FontFile* f = face(first);
  return f ? f : face(first == kFaceWqy ? kFaceDejaVu : kFaceWqy);
}

float Fonts::ascent(int fontId) {
  const FontFile* f = primary(fontId);
  return f ? f->ascent : 0.8f;
}

float Fonts::descent(int fontId) {
  const FontFile* f = primary(fontId);
  return f ? f->descent : -0.2f;
}

float Fonts::lineHeight(int fontId) {
  const FontFile* f = primary(fontId);
  // descent is negative, so subtracting it adds its size: 0.9 - (-0.2) + 0.1 gives 1.2.
  return f ? f->ascent - f->descent + f->lineGap : 1.2f;
}

bool Fonts::rasterize(int f, int glyph, float pxPerEm, int pad, SdfBitmap& out) {
  out.pixels.clear();
  out.width = out.height = 0;
  const FontFile* ff = face(f);
  if (!ff) return false;
  const float scale = stbtt_ScaleForMappingEmToPixels(&ff->info, pxPerEm);
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // An outline pixel is 128 and the value changes by 128 / pad per pixel: with pad 8 that is 16,
  // so it reaches 0 at 8 pixels outside. pad must be above zero because it divides.
  unsigned char* bmp = stbtt_GetGlyphSDF(&ff->info, scale, glyph, pad, 128, 128.0f / float(pad), &w,
                                         &h, &xoff, &yoff);
  if (!bmp) return false;
  out.width = w;
  out.height = h;
  out.pixels.assign(bmp, bmp + size_t(w) * size_t(h));
  stbtt_FreeSDF(bmp, nullptr);
  out.x0 = float(xoff) / pxPerEm;
  out.x1 = float(xoff + w) / pxPerEm;
  // yoff counts down from the baseline and em boxes count up, hence the sign change: at 40 pixels
  // per em, yoff -30 and h 40 give y1 = 0.75 and y0 = -0.25.
  out.y1 = float(-yoff) / pxPerEm;  // bitmap rows run downwards from the top
  out.y0 = float(-yoff - h) / pxPerEm;
  return true;
}

// i must be below n on entry. The bytes C3 A9 give (0x03 << 6) | 0x29 = U+00E9 and move i by 2.
uint32_t decodeUtf8(const char* s, size_t n, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The bounds test comes first, so a sequence cut off at the end of the text is not read past n.
  auto cont = [&](size_t k) {
    return i + k < n && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto at = [&](size_t k) { return uint32_t(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  uint32_t cp = 0xFFFD;
  size_t len = 1;
  if (c < 0x80) {
    cp = c;
  } else if ((c & 0xE0) == 0xC0 && cont(1)) {
    cp = (uint32_t(c & 0x1F) << 6) | at(1);
    len = 2;
  } else if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    cp = (uint32_t(c & 0x0F) << 12) | (at(1) << 6) | at(2);
    len = 3;
  } else if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    cp = (uint32_t(c & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
    len = 4;
  }
  // A byte that fits no case still moves i by 1, so a loop over the text always ends.
  i += len;
  return cp;
}

}  // namespace gz
