// Fonts and text layout: the Debian fonts found at run time, fallback for Chinese and
// Japanese, line breaking, alignment, rich-text tags and best fit.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/font.h"
#include "engine/render/text_layout.h"
#include "engine/ui/gui.h"
#include "render/render_fixture.h"

namespace gz::test {
namespace {

class RenderText : public ::testing::Test {
 protected:
  void SetUp() override { app_ = std::make_unique<App>(dir_.appOptions()); }
  Fonts& fonts() { return Fonts::of(*app_); }
  bool logged(const std::string& part) { return test::logged(*app_, part); }
  TempDir dir_;
  std::unique_ptr<App> app_;
  TextLayout layout_;
};

TEST_F(RenderText, GlyphsComeFromDejaVuWithWenQuanYiForChineseAndJapanese) {
  struct Case {
    const char* font;
    uint32_t cp;
    int face;
  } cases[] = {
      {"", 'A', kFaceDejaVu},
      {"", 0x00F1 /* ñ */, kFaceDejaVu},
      {"", 0x042F /* Я */, kFaceDejaVu},
      {"", 0x4F60 /* 你 */, kFaceWqy},
      {"", 0x3053 /* こ */, kFaceWqy},
      {"DejaVuSans", 0x754C /* 界 */, kFaceWqy},
      {"WenQuanYiMicroHei", 'A', kFaceWqy},
  };
  for (const Case& c : cases) {
    GlyphInfo g;
    ASSERT_TRUE(fonts().glyph(fonts().resolve(c.font), c.cp, g)) << std::hex << c.cp;
    EXPECT_EQ(g.face, c.face) << std::hex << c.cp << " in \"" << c.font << "\"";
    EXPECT_GT(g.glyph, 0);
    EXPECT_GT(g.advance, 0.2f);
  }
  EXPECT_NE(fonts().facePath(kFaceDejaVu).find("DejaVuSans.ttf"), std::string::npos);
  EXPECT_FALSE(logged("font"));
}

TEST_F(RenderText, MissingFontIsAnErrorNamingTheDebianPackage) {
  fonts().setSearchDirs({dir_.path()}, false);
  GlyphInfo g;
  EXPECT_FALSE(fonts().glyph(0, 'A', g));
  EXPECT_TRUE(logged("DejaVuSans.ttf not found"));
  EXPECT_TRUE(logged("fonts-dejavu-core"));
  EXPECT_TRUE(logged(dir_.path()));  // where it looked
  // Laying text out without fonts draws nothing and does not crash.
  layout_.run(fonts(), "Hello", TextParams{});
  EXPECT_TRUE(layout_.glyphs().empty());
}

TEST_F(RenderText, UnknownFontNameIsReportedOnceAndFallsBack) {
  EXPECT_EQ(fonts().resolve("Arial"), kFaceDejaVu);
  EXPECT_EQ(fonts().resolve("Arial"), kFaceDejaVu);
  int count = 0;
  for (const auto& l : app_->log().lines())
    count += l.find("unknown font \"Arial\"") != std::string::npos;
  EXPECT_EQ(count, 1);
}

TEST_F(RenderText, LinesBreakAtSpacesAndBetweenCjkCharacters) {
  TextParams p;
  p.size = 20;
  p.width = 120;
  p.hAlign = 0;
  layout_.run(fonts(), "the quick brown fox jumps", p);
  EXPECT_GE(layout_.lineCount(), 2);
  EXPECT_FALSE(layout_.overflowed());
  for (const LaidGlyph& g : layout_.glyphs()) EXPECT_LE(g.x, 120);
  // Words stay whole: every line starts at the left edge with a letter.
  std::vector<float> starts;
  for (const LaidGlyph& g : layout_.glyphs())
    if (g.x < 1) starts.push_back(g.y);
  EXPECT_EQ(int(starts.size()), layout_.lineCount());

  // Chinese has no spaces: it breaks between characters, and 。 stays with the one before it.
  layout_.run(fonts(), "你好世界你好。",
              p);  // one em (20) each: 6 fit, but 。 may not start a line
  EXPECT_EQ(layout_.lineCount(), 2);
  EXPECT_FALSE(layout_.overflowed());
  const LaidGlyph& last = layout_.glyphs().back();
  const LaidGlyph& before = layout_.glyphs()[layout_.glyphs().size() - 2];
  EXPECT_EQ(last.y, before.y);

  // A single word wider than the box is broken, and says so.
  layout_.run(fonts(), "Donaudampfschifffahrtsgesellschaft", p);
  EXPECT_TRUE(layout_.overflowed());
  // Hard line breaks count.
  p.width = 0;
  layout_.run(fonts(), "one\ntwo\nthree", p);
  EXPECT_EQ(layout_.lineCount(), 3);
}

TEST_F(RenderText, AlignmentPlacesLinesInTheBox) {
  TextParams p;
  p.size = 20;
  p.width = 300;
  p.height = 100;
  float width = 0;
  for (int h = 0; h < 3; ++h) {
    p.hAlign = h;
    p.vAlign = 0;
    layout_.run(fonts(), "Grüß Gott", p);
    width = layout_.contentWidth();
    const float x0 = layout_.glyphs().front().x;
    EXPECT_NEAR(x0, (300 - width) * 0.5f * float(h), 0.5f) << "hAlign " << h;
  }
  p.hAlign = 0;
  p.vAlign = 0;
  layout_.run(fonts(), "x", p);
  const float top = layout_.glyphs()[0].y;
  p.vAlign = 2;
  layout_.run(fonts(), "x", p);
  const float bottom = layout_.glyphs()[0].y;
  EXPECT_NEAR(top - bottom, 100 - layout_.contentHeight(), 0.5f);
}

TEST_F(RenderText, RichTagsSetColourSizeAndBoldAndUnknownTagsStayAsText) {
  TextParams p;
  p.size = 20;
  p.rich = true;
  layout_.run(fonts(), "a<color=#ff0000>b</color><size=40>c</size><b>d</b>e", p);
  const auto& g = layout_.glyphs();
  ASSERT_EQ(g.size(), 5u);
  EXPECT_EQ(g[0].color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(g[1].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(g[2].color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(g[2].size, 40);
  EXPECT_EQ(g[3].size, 20);
  EXPECT_TRUE(g[3].bold);
  EXPECT_FALSE(g[4].bold);
  // Named colours and an alpha that fades with the text's own.
  p.color = Color{1, 1, 1, 0.5f};
  layout_.run(fonts(), "<color=yellow>y</color>", p);
  ASSERT_EQ(layout_.glyphs().size(), 1u);
  EXPECT_EQ(layout_.glyphs()[0].color, (Color{1, 1, 0, 0.5f}));
  // Not a tag we know, or rich text off: shown as written.
  layout_.run(fonts(), "<blink>", p);
  EXPECT_EQ(layout_.glyphs().size(), 7u);
  p.rich = false;
  layout_.run(fonts(), "<b>x</b>", p);
  EXPECT_EQ(layout_.glyphs().size(), 8u);
}

TEST_F(RenderText, BestFitFindsTheLargestSizeThatFits) {
  TextParams p;
  p.width = 200;
  p.height = 60;
  const float s = layout_.fitSize(fonts(), "Continue for five gems", p, 10, 60);
  EXPECT_GT(s, 10);
  EXPECT_LT(s, 60);
  p.size = s;
  layout_.run(fonts(), "Continue for five gems", p);
  EXPECT_FALSE(layout_.overflowed());
  EXPECT_LE(layout_.contentHeight(), 60);
  p.size = s + 1;
  layout_.run(fonts(), "Continue for five gems", p);
  EXPECT_TRUE(layout_.overflowed() || layout_.contentHeight() > 60);
}

TEST_F(RenderText, Utf8DecodingSurvivesBrokenInput) {
  const char s[] = "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80\xC3x\xFF";
  size_t i = 0;
  std::vector<uint32_t> cps;
  while (i < sizeof s - 1) cps.push_back(decodeUtf8(s, sizeof s - 1, i));
  EXPECT_EQ(cps, (std::vector<uint32_t>{0xE9, 0x4F60, 0x1F600, 0xFFFD, 'x', 0xFFFD}));
}

TEST_F(RenderText, ImmediateLabelsMeasureTheirTextAndLastOneFrame) {
  Gui& gui = Gui::of(*app_);
  GuiStyle style;
  style.fontSize = 20;
  const Vec2 a = gui.calcSize("59.80FPS", style), b = gui.calcSize("59.80FPS59.80FPS", style);
  EXPECT_GT(a.x, 40);
  EXPECT_NEAR(b.x, 2 * a.x, 1);
  EXPECT_GT(a.y, 20);
  gui.label(Rect{10, 100, a.x, 100}, "59.80FPS", style);
  EXPECT_EQ(gui.labels(app_->time().frameCount).size(), 1u);
  app_->frame(1.0f / 60);
  EXPECT_TRUE(gui.labels(app_->time().frameCount).empty());
}

}  // namespace
}  // namespace gz::test
