// The air and water of a scene: its sky, sun, fog and ambient light (Atmosphere), a water plane
// with moving waves (WaterPlane) and a cheap soft shadow under moving things (BlobShadow).
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/render/render.h"

namespace gz {

/// A scene's sky, sun, fog and ambient light: put into RenderSettings while enabled, the
/// defaults put back when it goes (so the next scene does not inherit the fog).
class Atmosphere : public Component {
 public:
  Color skyTop{0.24f, 0.44f, 0.78f, 1};
  Color skyHorizon{0.70f, 0.80f, 0.92f, 1};
  Color skyGround{0.32f, 0.33f, 0.35f, 1};
  Color sunColor{1, 0.95f, 0.82f, 1};
  float sunSize = 0.03f;
  Color fogColor{0.70f, 0.80f, 0.92f, 1};
  float fogDensity = 0;
  Color ambientSky{0.42f, 0.45f, 0.52f, 1};
  Color ambientGround{0.22f, 0.20f, 0.18f, 1};
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<Atmosphere>& c);

 private:
  void apply();
};

/// A flat water surface (the object's x-z plane, centred) with waves that move over time.
class WaterPlane : public Component {
 public:
  Vec2 size{40, 40};
  Color color{0.18f, 0.55f, 0.78f, 0.85f};  ///< facing the viewer
  Color deepColor{0.06f, 0.22f, 0.42f, 1};  ///< looked at from above, far down
  float waveHeight = 0.12f;
  float waveLength = 4;
  float waveSpeed = 1;
  /// Height of the water surface at world (x, z) now (game clock), for floating things.
  float surfaceHeight(float x, float z) const;
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<WaterPlane>& c);
};

/// A soft dark disc on the ground below its object, smaller and fainter as it rises.
class BlobShadow : public Component {
 public:
  float radius = 0.5f;
  float opacity = 0.45f;
  /// Lies on the terrain (or water) below when there is one; off: always at groundHeight (a
  /// floor or stage above the terrain).
  bool onTerrain = true;
  /// Ground height when not on terrain, or when none lies below (m).
  float groundHeight = 0;
  /// Where the shadow lies now (world), false when it is not drawn.
  bool place(Vec3& centre, float& radiusNow, float& alpha) const;
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<BlobShadow>& c);
};

/// How the scene is shown on the phone: the screen orientation it asks for when it wakes
/// (a showcase or a test scene loaded on its own; games get theirs from the hub's launch).
class ScreenSetup : public Component {
 public:
  enum class Facing { Portrait, Landscape };
  Facing orientation = Facing::Landscape;
  void Awake() override;
  static void reflect(ClassBuilder<ScreenSetup>& c);
};

/// The waves' height at (x, z) and time t (seconds) for the given wave settings; the same
/// function the water shader draws.
float waveHeightAt(float x, float z, float t, float height, float length, float speed);

void registerAtmosphereComponents(Registry& r);

}  // namespace gz
