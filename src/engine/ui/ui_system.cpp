#include "engine/ui/ui_system.h"

#include <cmath>

#include "engine/app.h"
#include "engine/render/font.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/quad_batch.h"
#include "engine/render/render_scene.h"
#include "engine/render/text_layout.h"
#include "engine/ui/gui.h"

namespace gz {

namespace {

/// Maps a node's layout coordinates to its canvas plane: plane = off + sc * local.
struct Xf {
  Vec2 off{0, 0};
  Vec2 sc{1, 1};
  Rect apply(const Rect& r) const {
    float x0 = off.x + sc.x * r.x, x1 = off.x + sc.x * (r.x + r.w);
    float y0 = off.y + sc.y * r.y, y1 = off.y + sc.y * (r.y + r.h);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return Rect{x0, y0, x1 - x0, y1 - y0};
  }
};

/// Per-app scratch: kept so that walking the interface every frame allocates nothing.
struct UiScratch {
  std::vector<Canvas*> order;
  std::vector<Rect> driven;  // layout-group slots, used like a stack during the walk
  std::vector<Object*> drivenFor;
};

bool nestedCanvas(const Canvas& c) {
  for (Object* p = c.object().parent(); p; p = p->parent())
    if (Canvas* pc = p->get<Canvas>(); pc && pc->isActiveAndEnabled()) return true;
  return false;
}

/// Root canvases of the given kind, stable-sorted by sortingOrder.
const std::vector<Canvas*>& rootCanvases(App& app, Canvas::RenderMode mode) {
  UiScratch& s = app.shared<UiScratch>();
  s.order.clear();
  for (Canvas* c : RenderScene::of(app).canvases)
    if (c->renderMode == mode && c->isActiveAndEnabled() && !nestedCanvas(*c)) s.order.push_back(c);
  for (size_t i = 1; i < s.order.size(); ++i)  // insertion sort: stable, in place
    for (size_t j = i; j > 0 && s.order[j - 1]->sortingOrder > s.order[j]->sortingOrder; --j)
      std::swap(s.order[j - 1], s.order[j]);
  return s.order;
}

float canvasScale(const Canvas& c, int width) {
  return c.referenceResolution.x > 0 ? float(width) / c.referenceResolution.x : 1.0f;
}

Vec2 anchorOf(TextAnchor a) {
  const int i = int(a);
  return Vec2(float(i % 3) * 0.5f, 1.0f - float(i / 3) * 0.5f);
}

/// Rectangles for the children of a horizontal layout group, pushed onto the scratch stack.
void layoutRow(const HorizontalLayoutGroup& g, Object& o, const Rect& L, UiScratch& s) {
  size_t first = s.driven.size();
  float total = 0;
  int n = 0;
  for (Object* c : o.children()) {
    if (!c->activeSelf()) continue;
    RectTransform* rt = c->get<RectTransform>();
    if (!rt) continue;
    const float w = rt->sizeDelta.x + L.w * (rt->anchorMax.x - rt->anchorMin.x);
    const float h = rt->sizeDelta.y + L.h * (rt->anchorMax.y - rt->anchorMin.y);
    s.driven.push_back(Rect{0, 0, w, h});
    s.drivenFor.push_back(c);
    ++n;
  }
  if (n == 0) return;
  const float innerX = L.x + g.padding.x, innerW = L.w - g.padding.x - g.padding.y;
  const float innerY = L.y + g.padding.w, innerH = L.h - g.padding.z - g.padding.w;
  const float spacing = g.spacing * float(n - 1);
  if (g.childControlWidth) {
    const float each = g.childForceExpandWidth ? (innerW - spacing) / float(n) : 0;
    for (size_t i = first; i < s.driven.size(); ++i)
      if (g.childForceExpandWidth) s.driven[i].w = each;
  }
  // Footprints: widths as the row sees them (with the x scale when childScaleWidth).
  for (size_t i = first; i < s.driven.size(); ++i) {
    const float sx = g.childScaleWidth ? std::fabs(s.drivenFor[i]->localScale().x) : 1.0f;
    total += s.driven[i].w * sx;
  }
  const Vec2 align = anchorOf(g.childAlignment);
  const float extra = innerW - total - spacing;
  const bool expand = g.childForceExpandWidth && !g.childControlWidth && extra > 0;
  float x = innerX + (expand ? 0 : extra * align.x);
  const float slotExtra = expand ? extra / float(n) : 0;
  for (size_t i = first; i < s.driven.size(); ++i) {
    Rect& r = s.driven[i];
    Object* c = s.drivenFor[i];
    RectTransform* rt = c->get<RectTransform>();
    const float sx = g.childScaleWidth ? std::fabs(c->localScale().x) : 1.0f;
    const float foot = r.w * sx;
    const float left = x + slotExtra * align.x;
    // The child scales about its pivot; place it so its scaled footprint starts at left.
    r.x = left + rt->pivot.x * foot - rt->pivot.x * r.w;
    if (g.childControlHeight && g.childForceExpandHeight) r.h = innerH;
    r.y = innerY + (innerH - r.h) * align.y;
    x += foot + slotExtra + g.spacing;
  }
}

/// Walks one object and its subtree: computes its rectangle, then calls f on it.
/// P is the parent's rectangle in the parent's layout units, X the parent's mapping to the plane.
template <class F>
void walk(Object& o, const Rect& P, const Xf& X, const Rect* driven, UiScratch& s, F& f) {
  RectTransform* rt = o.get<RectTransform>();
  Rect L;
  Vec2 pivotPos;
  if (driven) {
    L = *driven;
    pivotPos = Vec2(L.x + L.w * rt->pivot.x, L.y + L.h * rt->pivot.y);
  } else if (rt) {
    const Vec2 aMin(P.x + P.w * rt->anchorMin.x, P.y + P.h * rt->anchorMin.y);
    const Vec2 aMax(P.x + P.w * rt->anchorMax.x, P.y + P.h * rt->anchorMax.y);
    const Vec2 size = (aMax - aMin) + rt->sizeDelta;
    pivotPos = aMin + (aMax - aMin) * rt->pivot + rt->anchoredPosition;
    L = Rect{pivotPos.x - size.x * rt->pivot.x, pivotPos.y - size.y * rt->pivot.y, size.x, size.y};
  } else {
    L = P;  // no rectangle of its own: it fills its parent
    pivotPos = Vec2(L.x + L.w * 0.5f, L.y + L.h * 0.5f);
  }
  const Vec2 sc(o.localScale().x, o.localScale().y);
  const Xf X2{X.off + X.sc * (pivotPos - pivotPos * sc), X.sc * sc};
  if (rt) rt->screenRect = X2.apply(L);
  if (Slider* sl = o.get<Slider>()) {
    const float t = sl->normalizedValue();
    if (Object* fo = sl->fillRect.get())
      if (RectTransform* fr = fo->get<RectTransform>()) fr->anchorMin.x = 0, fr->anchorMax.x = t;
    if (Object* ho = sl->handleRect.get())
      if (RectTransform* hr = ho->get<RectTransform>()) hr->anchorMin.x = hr->anchorMax.x = t;
  }
  f(o, L, X2);
  const size_t mark = s.driven.size();
  if (HorizontalLayoutGroup* g = o.get<HorizontalLayoutGroup>(); g && g->isActiveAndEnabled())
    layoutRow(*g, o, L, s);
  for (Object* c : o.children()) {
    if (!c->activeSelf()) continue;
    const Rect* d = nullptr;
    for (size_t i = mark; i < s.driven.size(); ++i)
      if (s.drivenFor[i] == c) d = &s.driven[i];
    if (d) {
      const Rect copy = *d;  // the stack may grow (and move) under the child
      walk(*c, L, X2, &copy, s, f);
    } else {
      walk(*c, L, X2, nullptr, s, f);
    }
  }
  s.driven.resize(mark);
  s.drivenFor.resize(mark);
}

template <class F>
void walkOverlay(App& app, int width, int height, F& f) {
  UiScratch& s = app.shared<UiScratch>();
  for (Canvas* c : rootCanvases(app, Canvas::RenderMode::ScreenSpaceOverlay)) {
    const float k = canvasScale(*c, width);
    const Rect root{0, 0, float(width) / k, float(height) / k};
    Object& o = c->object();
    const Xf X{Vec2(0, 0), Vec2(k, k)};
    if (RectTransform* rt = o.get<RectTransform>()) rt->screenRect = X.apply(root);
    f(o, root, X);
    for (Object* ch : o.children())
      if (ch->activeSelf()) walk(*ch, root, X, nullptr, s, f);
  }
}

Rect worldCanvasRect(Canvas& c) {
  RectTransform* rt = c.object().get<RectTransform>();
  const Vec2 size = rt ? rt->sizeDelta : c.referenceResolution;
  const Vec2 pivot = rt ? rt->pivot : Vec2(0.5f, 0.5f);
  return Rect{-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
}

template <class F>
void walkWorld(App& app, Canvas& c, F& f) {
  UiScratch& s = app.shared<UiScratch>();
  const Rect root = worldCanvasRect(c);
  Object& o = c.object();
  const Xf X;
  if (RectTransform* rt = o.get<RectTransform>()) rt->screenRect = root;
  f(o, root, X);
  for (Object* ch : o.children())
    if (ch->activeSelf()) walk(*ch, root, X, nullptr, s, f);
}

struct NoOp {
  void operator()(Object&, const Rect&, const Xf&) {}
};

bool builtinSprite(const std::string& name, bool& circle, float& radiusFactor) {
  circle = false;
  radiusFactor = 0;
  if (name.empty() || name == "Square" || name == "UISprite" || name == "Background" ||
      name == "InputFieldBackground")
    return true;
  if (name == "Circle" || name == "Knob") return circle = true;
  if (name == "RoundedRect") return radiusFactor = 0.2f, true;
  return false;
}

}  // namespace

void layoutUi(App& app, int width, int height) {
  NoOp f;
  walkOverlay(app, width, height, f);
  for (Canvas* c : rootCanvases(app, Canvas::RenderMode::WorldSpace)) walkWorld(app, *c, f);
}

UiHit hitTestUi(App& app, Vec2 point, int width, int height) {
  UiHit hit;
  auto f = [&](Object& o, const Rect& L, const Xf& X) {
    for (auto& comp : o.components()) {
      auto* g = dynamic_cast<Graphic*>(comp.get());
      if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
      if (X.apply(L).contains(point)) hit.graphic = &o;  // later (drawn above) wins
    }
  };
  walkOverlay(app, width, height, f);
  for (Object* o = hit.graphic; o; o = o->parent()) {
    for (auto& comp : o->components())
      if (auto* t = dynamic_cast<Tappable*>(comp.get()); t && comp->isActiveAndEnabled()) {
        hit.control = o;
        hit.tappable = t;
        return hit;
      }
  }
  return hit;
}

Object* tapUi(App& app, Vec2 point, int width, int height) {
  UiHit hit = hitTestUi(app, point, width, height);
  if (!hit.tappable) return nullptr;
  app.shared<UiState>().selected = Ref<Object>(hit.control);
  if (Slider* sl = hit.control->get<Slider>(); sl && sl->interactable) {
    if (RectTransform* rt = hit.control->get<RectTransform>(); rt && rt->screenRect.w > 0)
      sl->setNormalizedValue((point.x - rt->screenRect.x) / rt->screenRect.w);
  }
  hit.tappable->OnTap();
  return hit.control;
}

// ---- painting ----

namespace {

struct Painter {
  App& app;
  Fonts& fonts;
  GlyphAtlas& atlas;
  TextLayout& layout;
  QuadBatch& out;
  Plane2D base;  // canvas plane into output coordinates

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
      if (rs.firstReport("sprite:", im.sprite))
        app.log().error("Image on \"" + im.object().path() + "\": unknown sprite \"" + im.sprite +
                        "\" (built in: Square, Circle, Knob, RoundedRect); drawn as a rectangle");
    }
    const Plane2D pl = planeFor(X);
    float r = circle ? 0.5f * std::min(L.w, L.h) : im.cornerRadius;
    if (rf > 0) r = std::max(r, rf * std::min(L.w, L.h));
    if (im.type != Image::Type::Filled) {
      out.rect(pl, L.x, L.y, L.w, L.h, r, im.color);
      return;
    }
    const float fill = clamp01(im.fillAmount);
    switch (im.fillMethod) {
      case Image::FillMethod::Horizontal:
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
    p.hAlign = int(t.alignment) % 3;
    p.vAlign = int(t.alignment) / 3;
    p.wrap = t.horizontalOverflow == Text::Overflow::Wrap;
    p.rich = t.rich;
    p.bold = t.fontStyle == Text::FontStyle::Bold || t.fontStyle == Text::FontStyle::BoldAndItalic;
    p.italic =
        t.fontStyle == Text::FontStyle::Italic || t.fontStyle == Text::FontStyle::BoldAndItalic;
    p.lineSpacing = t.lineSpacing;
    p.color = t.color;
    if (t.bestFit)
      p.size =
          layout.fitSize(fonts, t.text, p, float(t.resizeTextMinSize), float(t.resizeTextMaxSize));
    layout.run(fonts, t.text, p);
    Plane2D pl = planeFor(X);
    pl.origin = pl.at(L.x, L.y);
    out.text(pl, layout, atlas);
  }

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
    pl.origin = Vec3(l.rect.x, float(height) - l.rect.y - l.rect.h, 0);
    out.text(pl, *layout_, atlas_);
  }
}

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
