/*
 * Collects the labels of one frame: label() empties the lists when the frame count changes, then
 * appends the text to one shared buffer, and labels() hands the list back only for that same
 * frame.
 */
#include "engine/ui/gui.h"

#include "engine/app.h"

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
  const int font = service_.resolveFont ? service_.resolveFont(style.font) : 0;
  // The offset is taken before the append below, and stays valid when text_ reallocates.
  labels_.push_back(Label{rect, text_.size(), text.size(), style.textColor, style.fontSize, font,
                          int(style.alignment), style.wordWrap});
  text_.append(text.data(), text.size());
}

Vec2 Gui::calcSize(std::string_view text, const GuiStyle& style) {
  // The estimate counts bytes: 5 bytes at size 10 give 30 x 12.
  if (!service_.measure || !service_.resolveFont)
    return Vec2(0.6f * float(style.fontSize) * float(text.size()), 1.2f * float(style.fontSize));
  return service_.measure(text, service_.resolveFont(style.font), float(style.fontSize));
}

const std::vector<Gui::Label>& Gui::labels(uint64_t frame) const {
  static const std::vector<Label> kNone;
  return frame == frame_ ? labels_ : kNone;
}

}  // namespace gz
