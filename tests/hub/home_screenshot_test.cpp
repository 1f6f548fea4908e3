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

}  // namespace
}  // namespace gz::test
