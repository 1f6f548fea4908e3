// The interface system: lays canvases out and hit-tests taps. It needs no GL (the window and
// tests use it headless too); the renderer paints what ui_walk.h shows it.
#pragma once

#include "engine/math/math.h"
#include "engine/ui/ui.h"

namespace gz {

class App;

/// Lays out every canvas for a screen of width x height pixels and stores each
/// RectTransform's screenRect (pixels, bottom-left origin; layout units for world canvases).
void layoutUi(App& app, int width, int height);

/// What a point of the screen reaches.
struct UiHit {
  Object* graphic = nullptr;  ///< top-most raycast target under the point
  Object* control =
      nullptr;  ///< the object of the control that takes the tap (graphic or ancestor)
  Tappable* tappable = nullptr;
};

/// Hit test of the overlay canvases at point (pixels, bottom-left origin) on a width x height
/// screen: the top-most (last drawn) enabled Graphic with raycastTarget under the point, and the
/// nearest enabled Tappable on its object or an ancestor. A target without a control blocks.
/// World-space canvases are not hit: in the games they are reached by gaze, not by taps.
UiHit hitTestUi(App& app, Vec2 point, int width, int height);

/// A tap (click) at point: hit test, make the control the selected one (UiState), move a
/// slider to the point, then OnTap. Returns the control's object, or null when none was hit.
Object* tapUi(App& app, Vec2 point, int width, int height);

}  // namespace gz
