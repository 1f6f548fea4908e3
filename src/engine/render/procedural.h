// Meshes made from a few numbers: heightfield terrain (seeded octave noise or a greyscale
// image), torus, cone, wedge, rounded box, and seeded low-poly rocks, trees and clouds. A
// scene declares one with a ProceduralMesh next to a MeshRenderer (which draws it, with its
// material, colour and emission); a MeshCollider on the same object with empty lists takes the
// same surface, so physics and navigation stand on what is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/mesh.h"
#include "engine/scene/scene_manager.h"

namespace gz {

class App;

/// What a procedural mesh is made from. Sizes are full extents in the object's units.
struct ProceduralParams {
  enum class Shape { Terrain, Torus, Cone, Wedge, RoundedBox, Rock, Tree, Cloud };
  Shape shape = Shape::Torus;
  int seed = 1;
  /// Terrain: width (x), height range (y), depth (z). Cone, wedge, rounded box: the bounds.
  /// Rock, tree, cloud: the rough bounds.
  Vec3 size{1, 1, 1};
  float radius = 0.5f;     ///< torus: ring radius (centre of the tube)
  float thickness = 0.1f;  ///< torus: tube radius; rounded box: corner radius
  int segments = 24;       ///< around (torus, cone), or terrain cells along x
  int octaves = 4;         ///< terrain noise octaves
  float frequency = 2;     ///< terrain: noise features across the width
  /// Terrain from a greyscale image (asset path, black low, white high) instead of noise.
  std::string heightmap;
  Color color{1, 1, 1, 1};        ///< main colour (grass, leaves, stone, cloud)
  Color secondColor{1, 1, 1, 1};  ///< terrain heights, tree trunk; white: a built-in choice
  bool operator==(const ProceduralParams&) const = default;
};

/// A terrain's height grid: heights row by row (columns samples along x, rows along z), cell
/// metres apart, centred on the origin.
struct HeightGrid {
  std::vector<float> heights;
  int columns = 0, rows = 0;
  float cell = 1;
  /// Height of the drawn surface at local (x, z), on the same triangles; false outside.
  bool heightAt(float x, float z, float& y) const;
};

/// Builds the mesh; grid is filled for terrain. error is set (and a flat mesh returned) when
/// the heightmap cannot be read. assetDir resolves a relative heightmap path.
MeshData buildProcedural(const ProceduralParams& p, const std::string& assetDir, HeightGrid* grid,
                         std::string& error);

/// Seeded value noise with octaves, about 0..1, for x and z in noise units.
float octaveNoise(float x, float z, int octaves, uint32_t seed);

/// Reads an image file (PNG, JPEG) of at most maxSide pixels a side (4096 at most) as RGBA;
/// false with error set when it cannot, before decoding when it is larger.
bool loadImageFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string& error, int maxSide = 4096);

class MeshRenderer;

/// A procedural mesh in a scene. Needs a MeshRenderer on its object to be drawn.
class ProceduralMesh : public Component, public CollisionMeshSource {
 public:
  ProceduralParams::Shape shape = ProceduralParams::Shape::Torus;
  int seed = 1;
  Vec3 size{1, 1, 1};
  float radius = 0.5f;
  float thickness = 0.1f;
  int segments = 24;
  int octaves = 4;
  float frequency = 2;
  std::string heightmap;
  Color color{1, 1, 1, 1};
  Color secondColor{1, 1, 1, 1};

  ProceduralParams params() const;
  /// The mesh, built on first use (shared by every object with the same parameters).
  const MeshData& mesh();
  /// The mesh to draw at detail level 0 (mesh()) to 2 (coarsest, for a mesh covering few
  /// pixels): fewer segments for the shapes they shape (rounded box, torus, cone); the others
  /// and colliders always use mesh().
  const MeshData& drawMesh(int detail);
  /// Radius of the mesh's bounding sphere about the object's origin, unscaled.
  float boundRadius();
  /// Terrain only: world height of the surface below world point p; false outside or not
  /// terrain.
  bool groundHeight(const Vec3& p, float& y);

  void fillCollisionMesh(MeshCollider& mc) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<ProceduralMesh>& c);
  struct Built;

 private:
  const Built& built();
  const Built& find(const ProceduralParams& p);
  bool matches(const ProceduralParams& p) const;
  const Built* built_ = nullptr;
  const Built* coarse_[2] = {nullptr, nullptr};  // drawMesh's levels 1 and 2 of built_
};

/// A scene load's warmer for ProceduralMesh (see SceneManager::addLoadWarmer): builds the mesh of
/// fields (a ProceduralMesh) into the process's shared meshes during the load's work, and the
/// collision tree of a MeshCollider beside it that takes its surface.
void warmProceduralMesh(const Component& fields, const SceneManager::WarmContext& context);
/// A scene load's warmer for a MeshCollider that lists its own triangles or heights.
void warmMeshCollider(const Component& fields, const SceneManager::WarmContext& context);

/// Puts its object on the terrain below it when it starts (trees, rocks, props scattered by
/// hand over a procedural ground): y becomes the ground height plus offset.
class SnapToGround : public Component {
 public:
  float offset = 0;
  /// Moves the object onto the terrain now; false when no terrain lies below.
  bool snap();
  void Start() override { snap(); }
  static void reflect(ClassBuilder<SnapToGround>& c);
};

}  // namespace gz
