/*
 * Turns UTF-8 text with optional rich tags into positioned glyphs inside a box. run makes three
 * passes over shared buffers: parse fills items_ with styled, measured characters, breakLines
 * groups them into index ranges in lines_, and the last loop places glyphs in out_. Each pass
 * reads what the one before left, so their order is fixed. fitSize repeats run at different sizes,
 * so the buffers end up holding the last size tried, which may differ from the size returned.
 */
#include "engine/render/text_layout.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/font.h"

namespace gz {

namespace {

// Characters in these ranges may start or end a line without a space beside them; parse uses this
// to set breakBefore.
bool isWide(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0x20000 && cp <= 0x2FFFF);
}

/// Punctuation that must not start a line (it stays with the character before it).
bool noBreakBefore(uint32_t cp) {
  switch (cp) {
    case 0x3001:
    case 0x3002:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF01:
    case 0xFF1F:
    case 0xFF09:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case 0x30FC:
    case 0xFF1A:
    case 0xFF1B:
    case ',':
    case '.':
    case '!':
    case '?':
    case ')':
    case ':':
    case ';':
      return true;
    default:
      return false;
  }
}

// Returns -1 for anything that is not a hex digit, which parseColorText uses to reject the whole
// colour.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equalsNoCase(std::string_view a, const char* b) {
  // Only a is folded to lower case, so b must already be lower case.
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

std::string_view unquote(std::string_view v) {
  // The length check keeps a lone quote character from being taken as both the opening and the
  // closing one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

/// Parses a number with an optional leading sign; false when nothing numeric is there.
bool parseNumber(std::string_view s, float& out, size_t& used) {
  // A string_view need not end in a zero, which strtof relies on, so up to 31 characters are
  // copied and terminated here.
  char buf[32];
  const size_t n = s.size() < sizeof buf - 1 ? s.size() : sizeof buf - 1;
  std::memcpy(buf, s.data(), n);
  buf[n] = 0;
  char* end = nullptr;
  out = std::strtof(buf, &end);
  used = size_t(end - buf);
  return used > 0;
}

}  // namespace

bool parseColorText(std::string_view s, Color& out) {
  s = unquote(s);
  if (!s.empty() && s[0] == '#') {
    const size_t n = s.size() - 1;
    if (n != 3 && n != 6 && n != 8) return false;
    float ch[4] = {1, 1, 1, 1};
    if (n == 3) {
      for (size_t i = 0; i < 3; ++i) {
        const int v = hex(s[1 + i]);
        if (v < 0) return false;
        // Multiplying by 17 doubles the digit: 8 becomes 136 (0x88) and f becomes 255.
        ch[i] = float(v * 17) / 255.0f;
      }
    } else {
      // Six digits fill three channels and leave alpha at 1; eight digits set alpha too.
      for (size_t i = 0; i < n / 2; ++i) {
        const int hi = hex(s[1 + 2 * i]), lo = hex(s[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        ch[i] = float(hi * 16 + lo) / 255.0f;
      }
    }
    out = Color{ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  struct Named {
    const char* name;
    Color c;
  };
  static const Named kNames[] = {
      {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},
      {"blue", {0, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},
      {"black", {0, 0, 0, 1}},
      {"yellow", {1, 1, 0, 1}},
      {"cyan", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},
      {"orange", {1, 0.65f, 0, 1}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"purple", {0.5f, 0, 0.5f, 1}},
      {"brown", {0.65f, 0.16f, 0.16f, 1}},
      {"lime", {0, 1, 0, 1}},
      {"navy", {0, 0, 0.5f, 1}},
  };
  for (const Named& n : kNames)
    if (equalsNoCase(s, n.name)) {
      out = n.c;
      return true;
    }
  return false;
}

TextLayout::TextLayout() {
  // Room for a few lines of text up front, so texts that grow as they count do not allocate.
  items_.reserve(256);
  lines_.reserve(16);
  out_.reserve(256);
}

void TextLayout::parse(Fonts& fonts, std::string_view text, const TextParams& p) {
  items_.clear();
  constexpr int kDepth = 16;
  Color colors[kDepth];
  float sizes[kDepth];
  // Bold and italic are counters, so nested tags need as many closing ones. Slot 0 of each stack
  // holds the base style and is never popped.
  int colorTop = 0, sizeTop = 0, bold = p.bold ? 1 : 0, italic = p.italic ? 1 : 0;
  colors[0] = p.color;
  sizes[0] = p.size;
  const char* s = text.data();
  const size_t n = text.size();
  bool prevSpace = false, prevWide = false;
  // The loop has no step of its own: a recognised tag jumps past its '>', and otherwise decodeUtf8
  // moves i on.
  for (size_t i = 0; i < n;) {
    if (p.rich && s[i] == '<') {
      // The search for '>' is bounded and stops at another '<', so a stray '<' in plain text stays
      // text.
      size_t j = i + 1;
      while (j < n && j - i < 64 && s[j] != '>' && s[j] != '<') ++j;
      if (j < n && s[j] == '>') {
        const std::string_view tag(s + i + 1, j - i - 1);
        bool known = true;
        if (tag == "b")
          ++bold;
        else if (tag == "/b")
          bold = bold > 0 ? bold - 1 : 0;
        else if (tag == "i")
          ++italic;
        else if (tag == "/i")
          italic = italic > 0 ? italic - 1 : 0;
        else if (tag == "/color")
          colorTop = colorTop > 0 ? colorTop - 1 : 0;
        else if (tag == "/size")
          sizeTop = sizeTop > 0 ? sizeTop - 1 : 0;
        else if (tag.substr(0, 6) == "color=") {
          Color c;
          if (parseColorText(tag.substr(6), c)) {
            c.a *= p.color.a;  // a fading label fades its coloured runs too
            // When the stack is full the top slot is overwritten, which keeps the index inside the
            // array.
            if (colorTop + 1 < kDepth) ++colorTop;
            colors[colorTop] = c;
          } else {
            known = false;
          }
        } else if (tag.substr(0, 5) == "size=") {
          const std::string_view v = unquote(tag.substr(5));
          float num = 0;
          size_t used = 0;
          if (parseNumber(v, num, used)) {
            const std::string_view unit = v.substr(used);
            // Percentages and signed numbers are relative to the enclosing size: inside size 20,
            // "50%" gives 10 and "+4" gives 24, while a plain "30" gives 30. The percent test
            // comes first, so "+50%" is a percentage.
            float sz = num;
            if (unit == "%")
              sz = sizes[sizeTop] * num / 100.0f;
            else if (v[0] == '+' || v[0] == '-')
              sz = sizes[sizeTop] + num;
            else if (!unit.empty() && unit != "px")
              known = false;
            if (known) {
              if (sizeTop + 1 < kDepth) ++sizeTop;
              sizes[sizeTop] = sz > 0.5f ? sz : 0.5f;
            }
          } else {
            known = false;
          }
        } else {
          known = false;  // not ours: shown as written
        }
        // An unknown tag leaves i on the '<', which is then laid out like any other character.
        if (known) {
          i = j + 1;
          continue;
        }
      }
    }
    const uint32_t cp = decodeUtf8(s, n, i);
    Item it{};
    it.cp = cp;
    it.size = sizes[sizeTop];
    it.color = colors[colorTop];
    it.bold = bold > 0;
    it.italic = italic > 0;
    it.face = -1;
    // A newline stays in items_ as a marker for breakLines. It has no glyph or advance, and no
    // break opportunity carries over it.
    if (cp == '\n') {
      it.newline = true;
      items_.push_back(it);
      prevSpace = prevWide = false;
      continue;
    }
    // Dropping the carriage return makes a CR LF pair a single line break.
    if (cp == '\r') continue;
    const uint32_t shown = cp == '\t' ? uint32_t(' ') : cp;
    GlyphInfo g;
    fonts.glyph(p.font, shown, g);
    it.face = g.face;
    it.glyph = g.glyph;
    // The glyph's advance is scaled by the text size. A tab counts as four spaces, and bold adds
    // 3% of the size, 0.6 at size 20.
    it.advance =
        g.advance * it.size * (cp == '\t' ? 4.0f : 1.0f) + (it.bold ? it.size * 0.03f : 0.0f);
    it.space = shown == ' ' || cp == 0x3000;
    const bool wide = isWide(cp);
    // A line may start here after a space, or next to a wide character unless this is closing
    // punctuation. The first item and spaces never qualify.
    it.breakBefore =
        !items_.empty() && !it.space && (prevSpace || ((wide || prevWide) && !noBreakBefore(cp)));
    prevSpace = it.space;
    prevWide = wide;
    items_.push_back(it);
  }
}

void TextLayout::breakLines(const TextParams& p) {
  lines_.clear();
  overflow_ = false;
  const bool wrap = p.wrap && p.width > 0;
  // Records items [b, e) as a line. Trailing spaces are left out of the width, so they don't shift
  // centred or right-aligned text, but they still count towards the line's size.
  auto close = [&](size_t b, size_t e) {
    Line l{b, e, 0, 0};
    size_t last = e;
    while (last > b && (items_[last - 1].space || items_[last - 1].newline))
      --last;  // trailing spaces
    for (size_t k = b; k < e; ++k) {
      if (items_[k].newline) continue;
      if (k < last) l.width += items_[k].advance;
      if (items_[k].size > l.size) l.size = items_[k].size;
    }
    // A line without characters takes the base size, so blank lines keep their height.
    if (l.size <= 0) l.size = p.size;
    lines_.push_back(l);
  };
  size_t start = 0, lastBreak = 0;
  float x = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    if (it.newline) {
      close(start, i);
      start = lastBreak = i + 1;
      x = 0;
      continue;
    }
    if (it.breakBefore) lastBreak = i;
    // Spaces may hang over the edge, and i > start ensures that each wrapped line holds at least
    // one item. The small tolerance absorbs rounding.
    if (wrap && i > start && !it.space && x + it.advance > p.width + 1e-3f) {
      // With advances of 10 and width 45, "ab cd" overflows at d. lastBreak is at c, so the first
      // line is "ab " with width 20 and c moves down.
      if (lastBreak > start && lastBreak <= i) {
        close(start, lastBreak);
        start = lastBreak;
      } else {
        overflow_ = true;  // one word wider than the box: broken where it overflows
        close(start, i);
        start = i;
      }
      x = 0;
      // Items already passed since the new start are measured again, as they now belong to the
      // next line.
      for (size_t k = start; k < i; ++k) x += items_[k].advance;
    }
    x += it.advance;
  }
  // Runs for empty text too, so there is at least one line and the content has a height.
  close(start, items_.size());
}

void TextLayout::run(Fonts& fonts, std::string_view text, const TextParams& p) {
  parse(fonts, text, p);
  breakLines(p);
  out_.clear();
  const float lh = fonts.lineHeight(p.font) * p.lineSpacing, asc = fonts.ascent(p.font);
  contentW_ = contentH_ = 0;
  for (const Line& l : lines_) {
    contentW_ = l.width > contentW_ ? l.width : contentW_;
    contentH_ += l.size * lh;
  }
  boxW_ = p.width > 0 ? p.width : contentW_;
  boxH_ = p.height > 0 ? p.height : contentH_;
  if (p.width > 0 && contentW_ > p.width + 1e-3f) overflow_ = true;
  // Here y grows upwards and top is the upper edge of the text block. For a box of 100 and content
  // of 40 it starts at 100 (top), 70 (middle) or 40 (bottom).
  float top = p.vAlign == 0 ? boxH_ : p.vAlign == 1 ? (boxH_ + contentH_) * 0.5f : contentH_;
  const float hf = p.hAlign == 0 ? 0.0f : p.hAlign == 1 ? 0.5f : 1.0f;
  for (const Line& l : lines_) {
    const float baseline = top - l.size * asc;
    float x = (boxW_ - l.width) * hf;
    for (size_t k = l.begin; k < l.end; ++k) {
      const Item& it = items_[k];
      if (it.newline) continue;
      // Spaces and characters without a face emit no glyph but still move x.
      if (!it.space && it.face >= 0)
        out_.push_back(
            LaidGlyph{x, baseline, it.size, it.face, it.glyph, it.color, it.bold, it.italic});
      x += it.advance;
    }
    top -= l.size * lh;
  }
}

float TextLayout::fitSize(Fonts& fonts, std::string_view text, TextParams p, float minSize,
                          float maxSize) {
  // The largest whole size that fits: binary search, since a smaller size never fits worse.
  int lo = int(minSize), hi = int(maxSize);
  if (hi < lo) hi = lo;
  // The smallest size is the answer even when nothing fits.
  int best = lo;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    p.size = float(mid);
    run(fonts, text, p);
    // A height of zero or less means no height limit. If sizes up to 17 fit in a range of 10 to
    // 20, the search tries 15, 18, 16 and 17, and returns 17.
    const bool fits = !overflow_ && (p.height <= 0 || contentH_ <= p.height + 1e-3f);
    if (fits) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return float(best);
}

}  // namespace gz
