// How the interface is walked: every shown object of a canvas, parents first, with its
// rectangle in layout units and the mapping of those units to the canvas plane. Layout, hit
// testing and the renderer's painter all walk the same way; this is what the interface
// module tells the renderer to draw. Engine-internal; gameplay uses the components.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/ui/ui.h"

namespace gz {

/// The live canvases of one app, in enable order (they add themselves when enabled).
struct UiScene {
  std::vector<Canvas*> canvases;
  static UiScene& of(App& app) { return app.shared<UiScene>(); }
};

namespace uiwalk {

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

/// Root canvases of the given kind (not inside another canvas), stable-sorted by sortingOrder.
const std::vector<Canvas*>& rootCanvases(App& app, Canvas::RenderMode mode);
/// Overlay scale: layout units to pixels for a screen width pixels wide (match width).
float canvasScale(const Canvas& c, int width);
/// Rectangles for the children of a horizontal layout group, pushed onto the scratch stack.
void layoutRow(const HorizontalLayoutGroup& g, Object& o, const Rect& L, UiScratch& s);
/// A world canvas's own rectangle in its object's local units.
Rect worldCanvasRect(Canvas& c);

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

}  // namespace uiwalk
}  // namespace gz
