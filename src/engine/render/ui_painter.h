// The renderer's interface painter: turns what the interface walk shows (canvases, images,
// texts, this frame's immediate labels) into quads.
#pragma once

#include "engine/ui/ui.h"

namespace gz {

class App;
class Fonts;
class GlyphAtlas;
class QuadBatch;
class TextLayout;

/// Paints canvases into quads; owned by the renderer (keeps layout buffers between frames).
class UiPainter {
 public:
  UiPainter(App& app, Fonts& fonts, GlyphAtlas& atlas);
  ~UiPainter();
  /// Overlay canvases, in sorting order, in pixels.
  void paintOverlay(int width, int height, QuadBatch& out);
  /// One world-space canvas, in world coordinates.
  void paintWorld(Canvas& canvas, QuadBatch& out);

 private:
  App& app_;
  Fonts& fonts_;
  GlyphAtlas& atlas_;
  TextLayout* layout_;
};

}  // namespace gz
