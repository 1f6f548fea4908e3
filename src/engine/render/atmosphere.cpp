/*
 * Feeds sky, fog, water and blob shadow data from scene components to the app's shared render
 * state. Atmosphere copies its fields into RenderSettings when enabled, while WaterPlane and
 * BlobShadow put themselves in RenderScene lists and take themselves out when disabled. Those
 * lists also link the components: a shadow looks through the terrains and waters to find the
 * ground it falls on. Without an app, the enable and disable hooks do nothing.
 */
#include "engine/render/atmosphere.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/render/procedural.h"
#include "engine/render/render_scene.h"

namespace gz {

void Atmosphere::OnEnable() {
  if (!world().hasApp()) return;
  RenderScene::add(RenderScene::of(app()).atmospheres, this);
  apply();
}

void Atmosphere::OnDisable() {
  if (!world().hasApp()) return;
  // With another atmosphere still on (a scene that switches between areas), that one shows
  // again; the defaults only come back when none is left.
  std::vector<Atmosphere*>& on = RenderScene::of(app()).atmospheres;
  // Removal comes first so that back() can't be this object; the last one left in the list then
  // overwrites the shared settings.
  RenderScene::remove(on, this);
  if (on.empty())
    RenderSettings::of(app()) = RenderSettings{};
  else
    on.back()->apply();
}

// Copies by value, so a field changed while enabled reaches the renderer only when this runs
// again.
void Atmosphere::apply() {
  RenderSettings& s = RenderSettings::of(app());
  s.skyTop = skyTop;
  s.skyHorizon = skyHorizon;
  s.skyGround = skyGround;
  s.sunColor = sunColor;
  s.sunSize = sunSize;
  s.fogColor = fogColor;
  s.fogDensity = std::max(fogDensity, 0.0f);
  s.ambientSky = ambientSky;
  s.ambientGround = ambientGround;
}

void Atmosphere::reflect(ClassBuilder<Atmosphere>& c) {
  c.field("skyTop", &Atmosphere::skyTop)
      .field("skyHorizon", &Atmosphere::skyHorizon)
      .field("skyGround", &Atmosphere::skyGround)
      .field("sunColor", &Atmosphere::sunColor)
      .field("sunSize", &Atmosphere::sunSize)
      .field("fogColor", &Atmosphere::fogColor)
      .field("fogDensity", &Atmosphere::fogDensity)
      .field("ambientSky", &Atmosphere::ambientSky)
      .field("ambientGround", &Atmosphere::ambientGround);
}

// The weights 0.5, 0.3 and 0.2 add up to 1, so the result stays within plus or minus height: a
// height of 2 gives -2 to 2. The floor on length prevents a division by zero.
float waveHeightAt(float x, float z, float t, float height, float length, float speed) {
  // Three crossing sines: cheap, and irregular enough not to read as a pattern.
  const float k = 2 * kPi / std::max(length, 0.01f);
  const float w = t * speed * 1.7f;
  return height * (0.5f * std::sin(k * x + w) +
                   0.3f * std::sin(k * 0.73f * (x * 0.6f + z * 0.8f) - w * 1.3f) +
                   0.2f * std::sin(k * 1.37f * (z - x * 0.4f) + w * 0.7f));
}

// The waves are sampled in the object's local space but added to its world y. Without an app, time
// is 0 and the waves stand still.
float WaterPlane::surfaceHeight(float x, float z) const {
  const double t = world().hasApp() ? app().time().time : 0.0;
  const Vec3 local = object().inverseTransformPoint(Vec3(x, 0, z));
  return object().position().y +
         waveHeightAt(local.x, local.z, float(t), waveHeight, waveLength, waveSpeed);
}

void WaterPlane::OnEnable() {
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).waters, this);
}
void WaterPlane::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).waters, this);
}

void WaterPlane::reflect(ClassBuilder<WaterPlane>& c) {
  c.field("size", &WaterPlane::size)
      .field("color", &WaterPlane::color)
      .field("deepColor", &WaterPlane::deepColor)
      .field("waveHeight", &WaterPlane::waveHeight)
      .field("waveLength", &WaterPlane::waveLength)
      .field("waveSpeed", &WaterPlane::waveSpeed);
}

// On an early false the outputs are untouched; on the last one they are set but too faint to draw.
bool BlobShadow::place(Vec3& centre, float& radiusNow, float& alpha) const {
  if (!world().hasApp()) return false;
  const Vec3 p = object().position();
  float ground = groundHeight;
  if (onTerrain) {
    bool found = false;
    for (ProceduralMesh* t : RenderScene::of(app()).terrains) {
      float y;
      if (t->isActiveAndEnabled() && t->groundHeight(p, y)) {
        ground = y;
        found = true;
        break;
      }
    }
    // Water counts at its resting level, without waves. It can only raise a terrain's ground, but
    // with no terrain found the first active water replaces groundHeight, even if lower.
    for (WaterPlane* w : RenderScene::of(app()).waters)
      if (w->isActiveAndEnabled()) {
        const float y = w->object().position().y;
        ground = found ? std::max(ground, y) : y;
        found = true;
      }
  }
  const float height = p.y - ground;
  if (height < -0.05f) return false;
  // Height 0 gives a fade of 1. At height 2 it is 1 / 1.7, about 0.59, so the radius shrinks to
  // about 0.84 of its full size and the opacity to 0.59.
  const float fade = 1 / (1 + std::max(height, 0.0f) * 0.35f);
  // The small lift keeps the shadow from z-fighting with the ground.
  centre = Vec3(p.x, ground + 0.03f, p.z);
  radiusNow = radius * (0.6f + 0.4f * fade);
  alpha = opacity * fade;
  return alpha > 0.01f;
}

void BlobShadow::OnEnable() {
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).shadows, this);
}
void BlobShadow::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).shadows, this);
}

void BlobShadow::reflect(ClassBuilder<BlobShadow>& c) {
  c.field("radius", &BlobShadow::radius)
      .field("opacity", &BlobShadow::opacity)
      .field("onTerrain", &BlobShadow::onTerrain)
      .field("groundHeight", &BlobShadow::groundHeight);
}

void ScreenSetup::Awake() {
  if (world().hasApp())
    app().screen().orientation =
        orientation == Facing::Landscape ? Orientation::LandscapeLeft : Orientation::Portrait;
}

void ScreenSetup::reflect(ClassBuilder<ScreenSetup>& c) {
  c.field("orientation", &ScreenSetup::orientation, {"Portrait", "Landscape"});
}

void registerAtmosphereComponents(Registry& r) {
  r.add<ScreenSetup, Component>("ScreenSetup");
  r.add<Atmosphere, Component>("Atmosphere");
  r.add<WaterPlane, Component>("WaterPlane");
  r.add<BlobShadow, Component>("BlobShadow");
}

}  // namespace gz
