// The hub rendered offscreen: every label that is shown must put ink on the screen, in English
// and in Japanese (whose glyphs come from another font). Skipped where no GL is available.
// With GAZEHUB_SHOT_DIR set, the frames are kept there as PNG files for people to look at.
#include <algorithm>
#include <cstdlib>

#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"
#include "hub/hub_fixture.h"

namespace gz::test {
namespace {

class HomeScreenshot : public HubTest {
 protected:
  /// Installs an offscreen renderer of the phone's size; false when there is no GL.
  bool startRenderer(std::string& why) {
    auto r = RenderSystem::createOffscreen(*app, app->screen().width, app->screen().height, why);
    if (!r) return false;
    renderer_ = &RenderSystem::install(*app, std::move(r));
    renderer_->drawEveryFrame = false;
    return true;
  }
  void shoot(const std::string& name) {
    renderer_->render();
    ASSERT_TRUE(renderer_->readPixels(pixels_));
    if (const char* out = std::getenv("GAZEHUB_SHOT_DIR")) {
      std::string err;
      EXPECT_TRUE(writePng(std::string(out) + "/" + name + ".png", renderer_->width(),
                           renderer_->height(), pixels_, err))
          << err;
    }
  }
  /// Labels shown under root whose rectangle holds no ink: the colour range inside is flat.
  std::vector<std::string> blankLabels(const std::string& root) {
    std::vector<Text*> texts;
    find(root)->getAllInChildren(texts);
    std::vector<std::string> blank;
    const int w = renderer_->width(), h = renderer_->height();
    for (Text* t : texts) {
      const RectTransform* rt = t->object().get<RectTransform>();
      if (t->text.empty() || !rt || !t->isActiveAndEnabled()) continue;
      const Rect& r = rt->screenRect;
      int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
      for (int y = std::max(0, int(r.y)); y < std::min(h, int(r.y + r.h)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(w, int(r.x + r.w)); ++x) {
          const uint8_t* p = &pixels_[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
          for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], int(p[k]));
            hi[k] = std::max(hi[k], int(p[k]));
          }
        }
      // Text on a flat fill shows as a spread of colour in at least one channel.
      const int spread = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
      if (spread < 40) blank.push_back(t->object().path() + " \"" + t->text + "\"");
    }
    return blank;
  }
  /// Bounding box of the pixels inside area whose three channels all exceed level.
  Rect inkBox(const Rect& area, int level) {
    const int w = renderer_->width(), h = renderer_->height();
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = std::max(0, int(area.y)); y < std::min(h, int(area.y + area.h)); ++y)
      for (int x = std::max(0, int(area.x)); x < std::min(w, int(area.x + area.w)); ++x) {
        const uint8_t* p = &pixels_[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        if (p[0] > level && p[1] > level && p[2] > level) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      }
    if (x1 < 0) return Rect{0, 0, 0, 0};
    return Rect{float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
  }
  const uint8_t* pixel(float x, float y) {
    const int w = renderer_->width(), h = renderer_->height();
    return &pixels_[(size_t(h - 1 - int(y)) * size_t(w) + size_t(int(x))) * 4];
  }
  Rect rectOf(const std::string& path) {
    Object* o = find(path);
    RectTransform* rt = o ? o->get<RectTransform>() : nullptr;
    return rt ? rt->screenRect : Rect{0, 0, 0, 0};
  }
  RenderSystem* renderer_ = nullptr;
  std::vector<uint8_t> pixels_;
};

TEST_F(HomeScreenshot, ShownLabelsPutInkOnTheScreen) {
  launch(day(2024, 3, 7));
  std::string why;
  if (!startRenderer(why)) GTEST_SKIP() << "no GL here: " << why;

  runFor(0.3);
  shoot("hub-start-language");
  EXPECT_EQ(blankLabels("Canvas/StartPage/Texts/LanguageDialog"), std::vector<std::string>{});
  find("Canvas/StartPage/Texts/LanguageDialog")->setActive(false);
  shoot("hub-start");
  EXPECT_EQ(blankLabels("Canvas/StartPage"), std::vector<std::string>{});

  home().Continue();
  frames(2);
  shoot("hub-bonus");
  EXPECT_EQ(blankLabels(kBonus), std::vector<std::string>{});
  find(kBonus)->setActive(false);
  frames(30);  // let the highlight settle
  shoot("hub-home-en");
  EXPECT_EQ(blankLabels(kHome), std::vector<std::string>{});

  for (int panel : {1, 2, 3}) {
    home().OnNavigation(panel);
    frames(30);
    shoot("hub-panel" + std::to_string(panel) + "-en");
    EXPECT_EQ(blankLabels(kHome), std::vector<std::string>{}) << "panel " << panel;
  }

  // Japanese: a new start in that language.
  prefs().setInt("language_index", 3);
  prefs().flush();
  RenderSystem::uninstall(*app);
  launch(day(2024, 3, 7));
  if (!startRenderer(why)) GTEST_SKIP() << why;
  returnToHub();
  frames(30);
  shoot("hub-bonus-ja");
  EXPECT_EQ(blankLabels(kBonus), std::vector<std::string>{});
  find(kBonus)->setActive(false);
  find("Canvas/RateDialog")->setActive(false);
  frames(2);
  shoot("hub-home-ja");
  EXPECT_EQ(blankLabels(kHome), std::vector<std::string>{});
  home().OnNavigation(3);
  frames(30);
  shoot("hub-panel3-ja");
  EXPECT_EQ(blankLabels(kHome), std::vector<std::string>{});
  home().OnNavigation(0);
  frames(30);
  ASSERT_TRUE(tap("Canvas/HomePage/Panels/Games/List/Card3/Play"));
  frames(10);
  shoot("hub-openwith-ja");
  EXPECT_EQ(blankLabels(kOpenWith), std::vector<std::string>{});
  RenderSystem::uninstall(*app);
}

// The fullest wallet stays on one line inside its pill; the phone choice draws a phone; game
// titles in every script keep a readable size and stay inside their cards.
TEST_F(HomeScreenshot, WalletIconAndTitlesFitInEveryScript) {
  for (int language : {0, 2, 3, 5, 6}) {
    SCOPED_TRACE("language " + std::to_string(language));
    if (app) RenderSystem::uninstall(*app);
    launch(day(2024, 3, 7), false);
    seedFirstStart(day(2024, 3, 1));
    prefs().setInt("G_2_GMS", 2147483647);  // the largest stored wallet: 2147483227 shown
    prefs().setInt("language_index", language);
    prefs().flush();
    std::string why;
    if (!startRenderer(why)) GTEST_SKIP() << "no GL here: " << why;
    openHub();
    returnToHub();
    find(kBonus)->setActive(false);
    find("Canvas/RateDialog")->setActive(false);
    frames(30);
    shoot("hub-wallet-" + std::to_string(language));
    const std::string wallet = "Canvas/HomePage/TopBar/Wallet";
    EXPECT_EQ(text(wallet + "/GemViewer"), "2147483227");
    const Rect pill = rectOf(wallet);
    const Rect around{pill.x - 40, pill.y - 40, pill.w + 80, pill.h + 80};
    const Rect digits = inkBox(around, 200);
    EXPECT_GT(digits.w, 60) << "the digits are drawn";
    EXPECT_GE(digits.x, pill.x);
    EXPECT_LE(digits.x + digits.w, pill.x + pill.w);
    EXPECT_LT(digits.h, 40) << "one line";

    std::vector<Object*> cards = find("Canvas/HomePage/Panels/Games/List")->children();
    for (Object* card : cards) {
      Object* title = card->find("Title");
      if (!title) continue;
      const Rect box = rectOf(title->path());
      const Rect cardBox = rectOf(card->path());
      const Rect ink = inkBox(Rect{cardBox.x, box.y - 4, cardBox.w, box.h + 8}, 215);
      EXPECT_GT(ink.h, 13) << title->path() << " \"" << title->get<Text>()->text << "\"";
      EXPECT_GE(ink.x, cardBox.x + 2) << title->path();
      EXPECT_LE(ink.x + ink.w, cardBox.x + cardBox.w - 2) << title->path();
    }

    if (language == 0) {
      ASSERT_TRUE(tap("Canvas/HomePage/Panels/Games/List/Card3/Play"));
      frames(10);
      shoot("hub-openwith-phone");
      const std::string phone = "Canvas/OpenWithDialog/Panel/Phone/Glyph/Body";
      const Rect body = rectOf(phone), screen = rectOf(phone + "/Screen");
      const uint8_t* edge = pixel(body.x + body.w / 2, body.y + 2);
      const uint8_t* glass = pixel(screen.x + screen.w / 2, screen.y + screen.h / 2);
      EXPECT_GT(edge[0] + edge[1] + edge[2], 3 * 230) << "a white phone body";
      EXPECT_LT(glass[0], 90) << "with a blue screen inside";
      EXPECT_GT(glass[2], 180);
    }
  }
  RenderSystem::uninstall(*app);
}

}  // namespace
}  // namespace gz::test
