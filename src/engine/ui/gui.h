// Immediate-mode labels: components call Gui::of(app).label(...) from OnGUI every frame they
// want the label shown; the renderer draws this frame's labels over everything else.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/ui.h"

namespace gz {

class App;

/// How a label looks. Sizes in screen pixels.
struct GuiStyle {
  Color textColor{1, 1, 1, 1};
  int fontSize = 16;
  std::string font;  ///< font name; empty: the default
  Text::Align alignment = Text::Align::UpperLeft;
  bool wordWrap = false;
};

class Gui {
 public:
  static Gui& of(App& app);
  /// Shows text this frame in rect (pixels; x from the left, y from the top of the screen).
  void label(const Rect& rect, std::string_view text, const GuiStyle& style);
  /// Width and height in pixels the text takes in style (one line unless it has line breaks).
  Vec2 calcSize(std::string_view text, const GuiStyle& style);

  /// Fonts for labels: a font name to the renderer's font id, and the size text takes in a
  /// font id at a size in pixels. The engine's composition installs the renderer's; without
  /// it, font 0 and an estimate of 0.6 x 1.2 size per character.
  struct TextService {
    std::function<int(const std::string&)> resolveFont;
    std::function<Vec2(std::string_view, int, float)> measure;
  };
  void setTextService(TextService s) { service_ = std::move(s); }

  struct Label {
    Rect rect;
    size_t begin, length;  // in text()
    Color color;
    int fontSize, font, alignment;
    bool wrap;
  };
  /// Labels given in frame (older ones are dropped when the frame changes).
  const std::vector<Label>& labels(uint64_t frame) const;
  const std::string& text() const { return text_; }

 private:
  App* app_ = nullptr;
  uint64_t frame_ = ~uint64_t(0);
  std::vector<Label> labels_;
  std::string text_;
  TextService service_;
};

}  // namespace gz
