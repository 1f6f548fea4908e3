/*
 * Emits quads for interface images and texts. Painter is the visitor that the interface walk calls
 * with an object, its rectangle and its transform, and it passes on the enabled Image and Text
 * components. Overlay and world canvases share this visitor and differ only in the base plane. One
 * TextLayout serves the texts and the immediate labels alike, and each run replaces its result, so
 * a text has to reach the batch before the next one is laid out.
 */
#include "engine/render/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/render/font.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/quad_batch.h"
#include "engine/render/render_scene.h"
#include "engine/render/text_layout.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_walk.h"

namespace gz {

namespace {

using namespace uiwalk;

// Both outputs are reset first, so an unknown name still leaves a plain rectangle to draw.
// radiusFactor is a share of the shorter side, not a length.
bool builtinSprite(const std::string& name, bool& circle, float& radiusFactor) {
  circle = false;
  radiusFactor = 0;
  if (name.empty() || name == "Square" || name == "UISprite" || name == "Background" ||
      name == "InputFieldBackground")
    return true;
  // The assignment doubles as the return value: circle becomes true and the name counts as known.
  if (name == "Circle" || name == "Knob") return circle = true;
  if (name == "RoundedRect") return radiusFactor = 0.2f, true;
  return false;
}

}  // namespace

namespace {

struct Painter {
  App& app;
  Fonts& fonts;
  GlyphAtlas& atlas;
  TextLayout& layout;
  QuadBatch& out;
  Plane2D base;  // canvas plane into output coordinates

  // Puts a local offset and scale on top of base: with offset (100, 50) and scale 2, local (10, 0)
  // lands at canvas (120, 50).
  Plane2D planeFor(const Xf& X) const {
    Plane2D p;
    p.origin = base.at(X.off.x, X.off.y);
    p.axisX = base.axisX * X.sc.x;
    p.axisY = base.axisY * X.sc.y;
    return p;
  }

  void image(Image& im, const Rect& L, const Xf& X) {
    bool circle;
    float rf;
    if (!builtinSprite(im.sprite, circle, rf)) {
      RenderScene& rs = RenderScene::of(app);
      // World sprites report under the same "sprite:" key, so both painters share one record for a
      // name.
      if (rs.firstReport("sprite:", im.sprite))
        app.log().error("Image on \"" + im.object().path() + "\": unknown sprite \"" + im.sprite +
                        "\" (built in: Square, Circle, Knob, RoundedRect); drawn as a rectangle");
    }
    const Plane2D pl = planeFor(X);
    // A circle ignores cornerRadius and takes half the shorter side; 80 by 40 gives radius 20, so
    // the ends are round and the middle straight.
    float r = circle ? 0.5f * std::min(L.w, L.h) : im.cornerRadius;
    // The factor only sets a minimum: at 100 by 50 it asks for 10, and a cornerRadius of 16 still
    // wins.
    if (rf > 0) r = std::max(r, rf * std::min(L.w, L.h));
    if (im.type != Image::Type::Filled) {
      out.rect(pl, L.x, L.y, L.w, L.h, r, im.color);
      return;
    }
    const float fill = clamp01(im.fillAmount);
    switch (im.fillMethod) {
      case Image::FillMethod::Horizontal:
        // Origin 1 anchors the visible span at the far end: a fill of 0.25 shows 0.75 to 1, any
        // other origin 0 to 0.25.
        if (im.fillOrigin == 1)
          out.rect(pl, L.x, L.y, L.w, L.h, r, im.color, 1 - fill, 1);
        else
          out.rect(pl, L.x, L.y, L.w, L.h, r, im.color, 0, fill);
        break;
      case Image::FillMethod::Vertical:
        if (im.fillOrigin == 1)
          out.rect(pl, L.x, L.y, L.w, L.h, r, im.color, 0, 1, 1 - fill, 1);
        else
          out.rect(pl, L.x, L.y, L.w, L.h, r, im.color, 0, 1, 0, fill);
        break;
      case Image::FillMethod::Radial360: {
        // Start angles clockwise from up: bottom, right, top, left.
        static const float kStart[4] = {kPi, kPi * 0.5f, 0, kPi * 1.5f};
        // The mask keeps the index inside the four entries whatever fillOrigin holds; 5 picks
        // entry 1.
        out.radial(pl, L.x, L.y, L.w, L.h, r, im.color, fill, kStart[im.fillOrigin & 3],
                   im.fillClockwise);
        break;
      }
    }
  }

  void text(Text& t, const Rect& L, const Xf& X) {
    if (t.text.empty() || t.color.a <= 0) return;
    TextParams p;
    p.font = fonts.resolve(t.font);
    p.size = float(t.fontSize);
    p.width = L.w;
    p.height = L.h;
    // Alignment packs row * 3 + column, so 5 splits into column 2 (right) and row 1 (middle).
    p.hAlign = int(t.alignment) % 3;
    p.vAlign = int(t.alignment) / 3;
    p.wrap = t.horizontalOverflow == Text::Overflow::Wrap;
    p.rich = t.rich;
    p.bold = t.fontStyle == Text::FontStyle::Bold || t.fontStyle == Text::FontStyle::BoldAndItalic;
    p.italic =
        t.fontStyle == Text::FontStyle::Italic || t.fontStyle == Text::FontStyle::BoldAndItalic;
    p.lineSpacing = t.lineSpacing;
    p.color = t.color;
    // fitSize gets p by value, so box, wrapping and style must be set before this point; its
    // result replaces fontSize for the run below.
    if (t.bestFit)
      p.size =
          layout.fitSize(fonts, t.text, p, float(t.resizeTextMinSize), float(t.resizeTextMaxSize));
    layout.run(fonts, t.text, p);
    Plane2D pl = planeFor(X);
    // Glyph positions count from the box's bottom-left corner, so the plane's origin moves there.
    pl.origin = pl.at(L.x, L.y);
    out.text(pl, layout, atlas);
  }

  // Components are painted in list order, so an earlier one enters the batch first.
  void operator()(Object& o, const Rect& L, const Xf& X) {
    for (auto& comp : o.components()) {
      Component* c = comp.get();
      if (!c->enabled()) continue;
      if (auto* im = dynamic_cast<Image*>(c))
        image(*im, L, X);
      else if (auto* tx = dynamic_cast<Text*>(c))
        text(*tx, L, X);
    }
  }
};

}  // namespace

// The painter owns this layout through a raw pointer, for which the header's forward declaration
// is enough; the destructor frees it.
UiPainter::UiPainter(App& app, Fonts& fonts, GlyphAtlas& atlas)
    : app_(app), fonts_(fonts), atlas_(atlas), layout_(new TextLayout()) {}

UiPainter::~UiPainter() {
  delete layout_;
}

void UiPainter::paintOverlay(int width, int height, QuadBatch& out) {
  Painter p{app_, fonts_, atlas_, *layout_, out, Plane2D{}};
  walkOverlay(app_, width, height, p);
  // Immediate-mode labels last, over every canvas; their rectangles count from the top.
  Gui& gui = Gui::of(app_);
  for (const Gui::Label& l : gui.labels(app_.time().frameCount)) {
    TextParams tp;
    tp.font = l.font;
    tp.size = float(l.fontSize);
    tp.width = l.rect.w;
    tp.height = l.rect.h;
    tp.hAlign = l.alignment % 3;
    tp.vAlign = l.alignment / 3;
    tp.wrap = l.wrap;
    tp.color = l.color;
    layout_->run(fonts_, std::string_view(gui.text()).substr(l.begin, l.length), tp);
    Plane2D pl;
    // Flips a top-based rectangle to its bottom-left corner with y up: height 1080, y 20 and h 40
    // give 1020.
    pl.origin = Vec3(l.rect.x, float(height) - l.rect.y - l.rect.h, 0);
    out.text(pl, *layout_, atlas_);
  }
}

// Columns 0 and 1 of the matrix carry the object's rotation and scale and column 3 its position,
// so canvas units follow the object.
void UiPainter::paintWorld(Canvas& canvas, QuadBatch& out) {
  const Mat4 m = worldMatrix(canvas.object());
  Plane2D base;
  base.origin = Vec3(m[3]);
  base.axisX = Vec3(m[0]);
  base.axisY = Vec3(m[1]);
  Painter p{app_, fonts_, atlas_, *layout_, out, base};
  walkWorld(app_, canvas, p);
}

}  // namespace gz
