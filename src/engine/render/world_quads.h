// Collects everything flat a camera sees in the world (3D text, sprites, particles, trails and
// world-space canvases) into one quad batch, far to near, for blending over the meshes.
#pragma once

#include <vector>

#include "engine/render/text_layout.h"

namespace gz {

class App;
class Camera;
class Canvas;
class Fonts;
class GlyphAtlas;
class QuadBatch;
class UiPainter;

class WorldQuads {
 public:
  WorldQuads(App& app, Fonts& fonts, GlyphAtlas& atlas, UiPainter& painter);
  /// Replaces out's contents with what cam sees, sorted by sortingOrder then far to near.
  void build(const Camera& cam, QuadBatch& out);

 private:
  struct Item {
    int order;
    float depth;
    int type;
    void* what;
  };
  App& app_;
  Fonts& fonts_;
  GlyphAtlas& atlas_;
  UiPainter& painter_;
  TextLayout layout_;
  std::vector<Item> items_;
};

}  // namespace gz
