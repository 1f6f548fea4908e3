/*
 * Gathers the flat things that pass one camera's culling mask, sorts them and writes their quads
 * into a single batch. Each candidate becomes a small item with a sorting order, a depth, a type
 * tag and an untyped pointer; after the sort, a switch on the tag casts the pointer back and
 * draws. Blob shadows bypass the items and are written before them. Item list, text layout and
 * batch are reused, so every build replaces what the previous camera left.
 */
#include "engine/render/world_quads.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/render/atmosphere.h"
#include "engine/render/font.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/quad_batch.h"
#include "engine/render/render_scene.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/ui_walk.h"

namespace gz {

namespace {

// The tag is the only record of what an item's pointer refers to, so a new kind needs both an add
// call and a matching case in build.
enum { kText, kSprite, kParticles, kTrail, kCanvas };

// t is not clamped here; callers pass values already held to 0..1.
Color mix(const Color& a, const Color& b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t};
}

// Tests one bit of the mask: layer 5 is drawn when bit 5 (0x20) is set. The & 31 keeps the shift
// within 32 bits.
bool drawnBy(const Camera& cam, const Object& o) {
  return (unsigned(cam.cullingMask) >> unsigned(o.layer() & 31)) & 1u;
}

}  // namespace

WorldQuads::WorldQuads(App& app, Fonts& fonts, GlyphAtlas& atlas, UiPainter& painter)
    : app_(app), fonts_(fonts), atlas_(atlas), painter_(painter) {
  items_.reserve(256);
}

void WorldQuads::build(const Camera& cam, QuadBatch& out) {
  out.clear();
  items_.clear();
  RenderScene& rs = RenderScene::of(app_);
  const Object& co = cam.object();
  const Vec3 camPos = co.position(), fwd = co.forward(), right = co.right(), up = co.up();
  // Depth is measured along the view direction, not as straight-line distance, so objects in one
  // plane facing the camera tie.
  auto add = [&](const Object& o, int order, int type, void* what) {
    if (drawnBy(cam, o)) items_.push_back(Item{order, dot(o.position() - camPos, fwd), type, what});
  };
  for (TextMesh* t : rs.texts) add(t->object(), 0, kText, t);
  for (SpriteRenderer* s : rs.sprites) add(s->object(), s->sortingOrder, kSprite, s);
  for (ParticleSystem* p : rs.particles)
    if (p->particleCount() > 0) add(p->object(), 0, kParticles, p);
  for (TrailRenderer* t : rs.trails) add(t->object(), 0, kTrail, t);
  for (Canvas* c : UiScene::of(app_).canvases)
    if (c->renderMode == Canvas::RenderMode::WorldSpace && c->isActiveAndEnabled()) {
      bool nested = false;
      // Looks up the parent chain for an active canvas and stops at the first; only outermost
      // active canvases become items. An inactive canvas above does not count.
      for (Object* p = c->object().parent(); p && !nested; p = p->parent())
        if (Canvas* pc = p->get<Canvas>(); pc && pc->isActiveAndEnabled()) nested = true;
      if (!nested) add(c->object(), c->sortingOrder, kCanvas, c);
    }
  // Order outranks depth: order 0 at depths 5 and 10 and order 1 at depth 20 come out as 10, 5,
  // 20. Full ties have no fixed sequence.
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;  // far first, so nearer things blend over them
  });
  const double now = app_.time().time;
  // Blob shadows lie on the ground under everything else flat: drawn first.
  for (BlobShadow* b : rs.shadows) {
    // These stay unset until place returns true, so they may be read only after the test below.
    Vec3 at;
    float r, alpha;
    if (drawnBy(cam, b->object()) && b->place(at, r, alpha))
      out.softDisc(at, Vec3(r, 0, 0), Vec3(0, 0, r), Color{0.02f, 0.03f, 0.08f, alpha});
  }
  for (const Item& it : items_) {
    switch (it.type) {
      case kText: {
        TextMesh& t = *static_cast<TextMesh*>(it.what);
        if (t.text.empty()) break;
        TextParams p;
        p.font = fonts_.resolve(t.font);
        p.size = 1;  // laid out in em, scaled below
        // Without wrapping and with width 0 the box is as wide as the widest line, and hAlign
        // places shorter lines within that width.
        p.wrap = false;
        p.rich = t.rich;
        p.hAlign = int(t.alignment);
        p.vAlign = 0;
        p.lineSpacing = t.lineSpacing;
        p.color = t.color;
        layout_.run(fonts_, t.text, p);
        // For example, characterSize 1 with fontSize 20 makes one em 2 units.
        const float em = t.characterSize * float(t.fontSize) / 10.0f;
        const int a = int(t.anchor);
        // Anchor counts rows from the top, while the box origin is at its bottom: anchor 5 (middle
        // right) gives ax 1 and ay 0.5.
        const float ax = float(a % 3) * 0.5f, ay = 1.0f - float(a / 3) * 0.5f;
        const Mat4 m = worldMatrix(t.object());
        Plane2D pl;
        pl.axisX = Vec3(m[0]) * em;
        pl.axisY = Vec3(m[1]) * em;
        // Shifts the box back by the anchor's share of its size, so the anchor point lands on the
        // object's position.
        pl.origin = Vec3(m[3]) - pl.axisX * (ax * layout_.boxWidth()) -
                    pl.axisY * (ay * layout_.boxHeight());
        out.text(pl, layout_, atlas_);
        break;
      }
      case kSprite: {
        SpriteRenderer& s = *static_cast<SpriteRenderer*>(it.what);
        float r = 0;
        if (s.sprite == "Circle" || s.sprite == "Knob")
          r = 0.5f * std::min(s.size.x, s.size.y);
        else if (s.sprite == "RoundedRect")
          r = 0.2f * std::min(s.size.x, s.size.y);
        else if (!s.sprite.empty() && s.sprite != "Square" && rs.firstReport("sprite:", s.sprite))
          app_.log().error("SpriteRenderer on \"" + s.object().path() + "\": unknown sprite \"" +
                           s.sprite +
                           "\" (built in: Square, Circle, RoundedRect); drawn as a rectangle");
        const Mat4 m = worldMatrix(s.object());
        Plane2D pl;
        pl.origin = Vec3(m[3]);
        pl.axisX = Vec3(m[0]);
        pl.axisY = Vec3(m[1]);
        // The pivot is a fraction of the size: (0.5, 0.5) with size (2, 1) starts the rectangle at
        // (-1, -0.5), centred on the object.
        out.rect(pl, -s.pivot.x * s.size.x, -s.pivot.y * s.size.y, s.size.x, s.size.y, r, s.color);
        break;
      }
      case kParticles: {
        ParticleSystem& ps = *static_cast<ParticleSystem*>(it.what);
        const Color tint = ps.tint();
        const auto& pool = ps.particles();
        // The bound is the live count, not the pool's size; the first particleCount entries are
        // taken as the live ones.
        for (int i = 0; i < ps.particleCount(); ++i) {
          const ParticleSystem::Particle& p = pool[size_t(i)];
          const float t = clamp01(p.age / p.lifetime);
          // Size runs linearly to endSizeFactor over the lifetime: size 1, factor 3, halfway gives
          // a half extent of 1.
          const float half = 0.5f * p.size * (1 + (ps.endSizeFactor - 1) * t);
          Color c = tint;
          if (ps.fadeOut) c.a *= 1 - t;
          // Using the camera's right and up vectors turns each disc to face the camera.
          out.softDisc(p.position, right * half, up * half, c);
        }
        break;
      }
      case kTrail: {
        TrailRenderer& tr = *static_cast<TrailRenderer*>(it.what);
        const size_t n = tr.pointCount();
        const Vec3 head = tr.object().position();
        // The floor avoids dividing by zero when the trail time is 0.
        const float life = std::max(tr.time, 1e-4f);
        // Points oldest first, then the object itself so the ribbon reaches it.
        const size_t total = n + 1;
        // n points give n segments, the last ending at the object: with n = 3 they are 0-1, 1-2
        // and 2-head. With no points the loop does not run.
        for (size_t k = 0; k + 1 < total; ++k) {
          const Vec3 a = tr.point(k).position;
          const Vec3 b = k + 1 < n ? tr.point(k + 1).position : head;
          // Points that nearly coincide give no usable direction for the cross product below.
          if (sqrLength(b - a) < 1e-10f) continue;
          const float ta = clamp01(float(now - tr.point(k).born) / life);
          const float tb = k + 1 < n ? clamp01(float(now - tr.point(k + 1).born) / life) : 0.0f;
          // Perpendicular to both the segment and the line to the camera, so the ribbon shows its
          // width to the viewer.
          const Vec3 side = normalizeSafe(cross(b - a, camPos - a));
          const float wa = 0.5f * (tr.startWidth + (tr.endWidth - tr.startWidth) * ta);
          const float wb = 0.5f * (tr.startWidth + (tr.endWidth - tr.startWidth) * tb);
          out.strip(a - side * wa, a + side * wa, b - side * wb, b + side * wb,
                    mix(tr.startColor, tr.endColor, ta), mix(tr.startColor, tr.endColor, tb));
        }
        break;
      }
      case kCanvas:
        // The canvas adds all its quads here, so its contents stay together at this item's place
        // in the order.
        painter_.paintWorld(*static_cast<Canvas*>(it.what), out);
        break;
    }
  }
}

}  // namespace gz
