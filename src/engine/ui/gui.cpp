#include "engine/ui/gui.h"

#include "engine/app.h"
#include "engine/render/font.h"
#include "engine/render/text_layout.h"

namespace gz {

Gui& Gui::of(App& app) {
  Gui& g = app.shared<Gui>();
  g.app_ = &app;
  return g;
}

void Gui::label(const Rect& rect, std::string_view text, const GuiStyle& style) {
  const uint64_t frame = app_ ? app_->time().frameCount : 0;
  if (frame != frame_) {
    // A new frame: last frame's labels are gone (OnGUI draws them again if still wanted).
    labels_.clear();
    text_.clear();
    frame_ = frame;
  }
  if (labels_.capacity() == 0) labels_.reserve(64), text_.reserve(4096);
  const int font = app_ ? Fonts::of(*app_).resolve(style.font) : 0;
  labels_.push_back(Label{rect, text_.size(), text.size(), style.textColor, style.fontSize, font,
                          int(style.alignment), style.wordWrap});
  text_.append(text.data(), text.size());
}

Vec2 Gui::calcSize(std::string_view text, const GuiStyle& style) {
  if (!app_)
    return Vec2(0.6f * float(style.fontSize) * float(text.size()), 1.2f * float(style.fontSize));
  TextLayout& layout = app_->shared<TextLayout>();
  TextParams p;
  p.font = Fonts::of(*app_).resolve(style.font);
  p.size = float(style.fontSize);
  p.wrap = false;
  layout.run(Fonts::of(*app_), text, p);
  return Vec2(layout.contentWidth(), layout.contentHeight());
}

const std::vector<Gui::Label>& Gui::labels(uint64_t frame) const {
  static const std::vector<Label> kNone;
  return frame == frame_ ? labels_ : kNone;
}

}  // namespace gz
