/*
 * Turns the tree of canvases into screen rectangles, and a tapped point into an action on a
 * control. Layout and hit testing run the same walk with different callbacks: layoutUi passes one
 * that does nothing, because the walk itself stores each screenRect, while hitTestUi passes one
 * that records the graphic under the point. The walk in turn calls back here for the root
 * canvases, the overlay scale and the slots of a row. The canvas list lives in the app's shared
 * UiScratch, so the result of rootCanvases holds only until its next call.
 */
#include "engine/ui/ui_system.h"

#include <cmath>

#include "engine/app.h"
#include "engine/ui/ui_walk.h"

namespace gz {

namespace uiwalk {

namespace {

// Only an active and enabled ancestor counts, so a canvas below one that is switched off can still
// be a root.
bool nestedCanvas(const Canvas& c) {
  for (Object* p = c.object().parent(); p; p = p->parent())
    if (Canvas* pc = p->get<Canvas>(); pc && pc->isActiveAndEnabled()) return true;
  return false;
}

}  // namespace

const std::vector<Canvas*>& rootCanvases(App& app, Canvas::RenderMode mode) {
  UiScratch& s = app.shared<UiScratch>();
  s.order.clear();
  for (Canvas* c : UiScene::of(app).canvases)
    if (c->renderMode == mode && c->isActiveAndEnabled() && !nestedCanvas(*c)) s.order.push_back(c);
  for (size_t i = 1; i < s.order.size(); ++i)  // insertion sort: stable, in place
    for (size_t j = i; j > 0 && s.order[j - 1]->sortingOrder > s.order[j]->sortingOrder; --j)
      std::swap(s.order[j - 1], s.order[j]);
  return s.order;
}

// Width 1600 with a reference of 800 gives 2 pixels per unit. Without a reference width, units are
// pixels, which also avoids dividing by zero.
float canvasScale(const Canvas& c, int width) {
  return c.referenceResolution.x > 0 ? float(width) / c.referenceResolution.x : 1.0f;
}

// Splits the value into column and row of a 3 x 3 grid, row 0 at the top: 5 is column 2, row 1, so
// (1, 0.5).
static Vec2 anchorOf(TextAnchor a) {
  const int i = int(a);
  return Vec2(float(i % 3) * 0.5f, 1.0f - float(i / 3) * 0.5f);
}

void layoutRow(const HorizontalLayoutGroup& g, Object& o, const Rect& L, UiScratch& s) {
  // Slots of enclosing rows may lie below this mark; the loops here start from it and leave them
  // alone.
  size_t first = s.driven.size();
  float total = 0;
  int n = 0;
  for (Object* c : o.children()) {
    if (!c->activeSelf()) continue;
    RectTransform* rt = c->get<RectTransform>();
    if (!rt) continue;
    const float w = rt->sizeDelta.x + L.w * (rt->anchorMax.x - rt->anchorMin.x);
    const float h = rt->sizeDelta.y + L.h * (rt->anchorMax.y - rt->anchorMin.y);
    // Both vectors grow together because the walk pairs them by index. Position is filled in by
    // the last loop, once the total width is known.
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
    // The absolute value lets a mirrored child (negative scale) take up room like any other.
    const float sx = g.childScaleWidth ? std::fabs(s.drivenFor[i]->localScale().x) : 1.0f;
    total += s.driven[i].w * sx;
  }
  const Vec2 align = anchorOf(g.childAlignment);
  // With innerW 300, three children of 80 and 10 between them, extra is 300 - 240 - 20 = 40.
  // Centred, the row starts 20 in; expanding, each slot gains 40 / 3. When the children overflow,
  // extra is negative and the alignment decides which side sticks out.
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

// Places the pivot at the origin: 200 x 100 with a centred pivot gives x -100, y -50.
Rect worldCanvasRect(Canvas& c) {
  RectTransform* rt = c.object().get<RectTransform>();
  const Vec2 size = rt ? rt->sizeDelta : c.referenceResolution;
  const Vec2 pivot = rt ? rt->pivot : Vec2(0.5f, 0.5f);
  return Rect{-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
}

}  // namespace uiwalk

namespace {

using namespace uiwalk;

struct NoOp {
  void operator()(Object&, const Rect&, const Xf&) {}
};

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
  // Climbs from the graphic, so a label inside a button reaches the button.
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
  // The walk in hitTestUi has just refreshed screenRect, so this needs no earlier layoutUi. The
  // value is set before OnTap so that the handler sees it: a tap at 150 on a slider from 100, 200
  // wide, gives 0.25.
  if (Slider* sl = hit.control->get<Slider>(); sl && sl->interactable) {
    if (RectTransform* rt = hit.control->get<RectTransform>(); rt && rt->screenRect.w > 0)
      sl->setNormalizedValue((point.x - rt->screenRect.x) / rt->screenRect.w);
  }
  hit.tappable->OnTap();
  return hit.control;
}

}  // namespace gz
