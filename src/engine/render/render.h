// Rendering components: cameras with viewports, primitive meshes with shared materials,
// directional lights, 3D text, sprites, particles and trails. These hold what gameplay sets;
// the renderer module (render_system.h) draws them when one is installed. Without it (headless
// runs) nothing is drawn, but visibility queries and particle/trail simulation still work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/text_anchor.h"

namespace gz {

class App;
struct Model;
class ProceduralMesh;

using Mat4 = glm::mat4;

/// Object-to-world matrix (translation, rotation, scale composed through the parents).
Mat4 worldMatrix(const Object& o);

/// A named surface shared by every renderer that names it; recolouring it recolours them all.
struct Material {
  std::string name;
  Color color{1, 1, 1, 1};
  Color emission{0, 0, 0, 1};  ///< light the surface gives off (added, unlit)
  bool unlit = false;          ///< colour only, no lighting
  float smoothness = 0.3f;     ///< 0 matte .. 1 glossy highlight
};

/// The named materials of one app. They live as long as the app, across scene loads.
class Materials {
 public:
  static Materials& of(App& app);
  /// The material called name, made white on first use. The reference stays valid for the app's
  /// life.
  Material& get(const std::string& name);
  /// The material called name, or null when nobody made it yet.
  const Material* find(const std::string& name) const;
  Material* find(const std::string& name);
  size_t size() const { return items_.size(); }

 private:
  std::vector<std::unique_ptr<Material>> items_;
};

/// Scene-side definition of a shared material: copies its values into Materials at Awake.
/// One per object (a scene file merges components of one type on an object).
class MaterialAsset : public Component {
 public:
  std::string materialName;
  Color color{1, 1, 1, 1};
  Color emission{0, 0, 0, 1};
  bool unlit = false;
  float smoothness = 0.3f;
  void Awake() override;
  static void reflect(ClassBuilder<MaterialAsset>& c);
};

/// Lighting and sky shared by every camera of an app (code may change them at any time).
struct RenderSettings {
  Color ambientSky{0.42f, 0.45f, 0.52f, 1};     ///< ambient light from above
  Color ambientGround{0.22f, 0.20f, 0.18f, 1};  ///< ambient light from below
  Color skyTop{0.24f, 0.44f, 0.78f, 1};         ///< Skybox clear: zenith
  Color skyHorizon{0.70f, 0.80f, 0.92f, 1};     ///< Skybox clear: horizon
  Color skyGround{0.32f, 0.33f, 0.35f, 1};      ///< Skybox clear: below the horizon
  Color sunColor{1, 0.95f, 0.82f, 1};           ///< the sun disc (towards the first light)
  float sunSize = 0.03f;                        ///< sun disc radius, radians; 0: none
  Color fogColor{0.70f, 0.80f, 0.92f, 1};       ///< what distance fades to
  float fogDensity = 0;                         ///< per metre (squared exponential); 0: no fog
  static RenderSettings& of(App& app);
};

/// A view of the world drawn into a normalised rectangle of the screen.
class Camera : public Component {
 public:
  enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };
  float fieldOfView = 60;  ///< vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  ClearFlags clearFlags = ClearFlags::Skybox;
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  /// (x, y, width, height) as fractions of the screen, origin bottom-left.
  Vec4 viewport{0, 0, 1, 1};
  /// Cameras draw in increasing depth; equal depths in the order they were enabled.
  float depth = 0;
  /// Layers drawn: bit n set draws objects of layer n.
  int cullingMask = -1;
  bool orthographic = false;
  float orthographicSize = 5;  ///< half the view height in world units

  /// World-to-camera matrix (camera space: x right, y up, z forward).
  Mat4 viewMatrix() const;
  /// The same, for the camera turned to rotation instead (a head pose read after the update).
  Mat4 viewMatrix(const Quat& rotation) const;
  /// The near and far planes as projections use them (kept apart and in front of the camera).
  Vec2 clipRange() const;
  /// Camera-to-clip matrix for a viewport of the given width / height.
  Mat4 projectionMatrix(float aspect) const;
  /// Width / height of this camera's viewport on the app's screen.
  float aspect() const;
  /// Viewport point (0..1 from the bottom-left of the viewport) of a world point; z is the
  /// distance in front of the camera (negative behind it).
  Vec3 worldToViewportPoint(const Vec3& p) const;
  /// True when a sphere (world centre and radius) is at least partly inside the view volume.
  bool seesSphere(const Vec3& centre, float radius) const;
  /// The enabled camera tagged "MainCamera", else the first enabled one; null when none.
  static Camera* main(App& app);

  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<Camera>& c);
};

/// A directional light: shines along its object's forward direction.
class Light : public Component {
 public:
  enum class Type { Directional };
  Type type = Type::Directional;
  Color color{1, 0.96f, 0.88f, 1};
  float intensity = 1;
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<Light>& c);
};

/// Built-in meshes. Sizes match the usual primitives: unit cube, sphere of diameter 1,
/// cylinder and capsule of height 2 and diameter 1, plane of 10 x 10 facing up, quad of 1 x 1
/// facing -z (towards a camera that looks along +z).
enum class PrimitiveMesh { Cube, Sphere, Cylinder, Capsule, Plane, Quad };

/// Draws a primitive mesh with a shared material or its own colour.
class MeshRenderer : public Component {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Cube;
  /// Name of a shared material (Materials); empty draws with color.
  std::string material;
  Color color{1, 1, 1, 1};
  /// A glTF model file (assets-relative, .gltf or .glb) drawn instead of mesh; its colours are
  /// multiplied by the draw colour. A file that cannot be used draws a magenta box.
  std::string model;
  /// Only this node of the model (with its children), in the node's own space; empty: all.
  std::string node;
  /// With node: its children are drawn too; off draws the node's own mesh only (a chest without
  /// its lid, which a child object draws and opens).
  bool nodeChildren = true;
  /// Light this one renderer gives off, added to its material's (a hit flash, a glowing
  /// target); changing it per frame keeps the batch.
  Color emission{0, 0, 0, 1};

  /// The shared material named by material, or null (empty name or not made yet).
  const Material* sharedMaterial() const;
  /// The colour it draws with now (material's when one is named and exists).
  Color drawColor() const;
  /// World bounding sphere.
  void worldBounds(Vec3& centre, float& radius) const;
  /// Drawn by some enabled camera if one rendered now: enabled, active and inside the view
  /// volume of at least one enabled camera whose culling mask has the object's layer.
  bool isVisible() const;
  bool isVisibleTo(const Camera& cam) const;
  /// Radius of the drawn mesh's bounding sphere about the origin, unscaled.
  float boundRadius() const;
  /// The model drawn (model not empty; the magenta box when it cannot be used), else null.
  const Model* resolvedModel() const;
  /// The procedural mesh on this object that is drawn instead of mesh, or null.
  ProceduralMesh* procedural() const;

  /// The model is read (or the procedural mesh built) while the scene loads, shown or hidden,
  /// so neither the first draw nor a visibility query in play reads a file or allocates.
  void Awake() override;
  void Preload() override;
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<MeshRenderer>& c);

 private:
  friend class MeshBatch;
  mutable const Material* cached_ = nullptr;
  mutable const Model* model_ = nullptr;  // resolved for modelFile_ and modelNode_
  mutable std::string modelFile_, modelNode_;
  mutable bool modelChildren_ = true;
  mutable size_t cachedCount_ = 0;
};

/// Text drawn in the world, readable from a camera looking along the object's +z.
/// One em is characterSize x fontSize / 10 world units.
class TextMesh : public Component {
 public:
  enum class Alignment { Left, Center, Right };
  std::string text;
  std::string font;  ///< "DejaVuSans", "WenQuanYiMicroHei"; empty: the default
  int fontSize = 10;
  float characterSize = 1;
  float lineSpacing = 1;
  Color color{1, 1, 1, 1};
  TextAnchor anchor = TextAnchor::MiddleCenter;
  Alignment alignment = Alignment::Center;
  bool rich = true;  ///< <b>, <i>, <color=#rrggbb>, <size=n>
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<TextMesh>& c);
};

/// A flat coloured shape in the world (facing -z like a quad), size in world units.
class SpriteRenderer : public Component {
 public:
  std::string sprite;  ///< "" or "Square": rectangle; "Circle"; "RoundedRect"
  Color color{1, 1, 1, 1};
  /// Drawn width and height in world units (before the object's scale). A progress bar sets x.
  Vec2 size{1, 1};
  /// Point of the sprite that sits at the object's origin: (0, 0.5) grows a bar to the right.
  Vec2 pivot{0.5f, 0.5f};
  int sortingOrder = 0;
  bool isVisible() const;
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<SpriteRenderer>& c);
};

/// Pooled billboard particles in world space: emitted continuously (emissionRate) while playing,
/// or in bursts by emit(n). Draws soft round billboards coloured by material or startColor.
class ParticleSystem : public Component {
 public:
  enum class Shape { Sphere, Cone, Point };
  int maxParticles = 100;  ///< pool size; set before the object wakes
  float startLifetime = 1;
  float startSpeed = 3;
  float startSize = 0.3f;
  Color startColor{1, 1, 1, 1};
  float endSizeFactor = 0.5f;  ///< size at the end of life, as a fraction of the start size
  bool fadeOut = true;         ///< alpha falls to 0 over the lifetime
  float gravityModifier = 0;
  float emissionRate = 10;  ///< particles per second while playing
  bool playOnAwake = true;
  bool looping = true;
  float duration = 5;  ///< seconds of emission when not looping
  Shape shape = Shape::Cone;
  float shapeRadius = 0.2f;
  float coneAngle = 25;  ///< degrees around the object's forward
  std::string material;  ///< shared material whose colour tints the particles; empty: startColor

  /// Emits n particles now (oldest reused when the pool is full).
  void emit(int n);
  void play();
  void stop();
  void clear();
  bool isPlaying() const { return playing_; }
  int particleCount() const { return int(alive_); }

  struct Particle {
    Vec3 position, velocity;
    float age, lifetime, size;
  };
  const std::vector<Particle>& particles() const { return pool_; }
  Color tint() const;

  void Preload() override;
  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<ParticleSystem>& c);

 private:
  float random01();
  void spawnOne();
  std::vector<Particle> pool_;  // [0, alive_) are alive
  size_t alive_ = 0;
  size_t nextReuse_ = 0;
  bool playing_ = false;
  float emitCarry_ = 0;
  float playTime_ = 0;
  uint32_t rng_ = 0x9e3779b9u;  // own stream: particles never disturb gameplay's random draws
};

/// A ribbon behind a moving object: points recorded as it moves, each fading after time seconds.
class TrailRenderer : public Component {
 public:
  float time = 0.5f;  ///< seconds a point lives
  float startWidth = 0.1f;
  float endWidth = 0;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  float minVertexDistance = 0.1f;
  bool emitting = true;
  int maxPoints = 64;  ///< pool size; set before the object wakes

  /// Forgets every point (a pooled bullet calls it when reused).
  void clear();
  struct Point {
    Vec3 position;
    double born;
  };
  /// Points oldest first.
  size_t pointCount() const { return count_; }
  const Point& point(size_t i) const { return ring_[(head_ + i) % ring_.size()]; }

  void Preload() override;
  void Awake() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<TrailRenderer>& c);

 private:
  std::vector<Point> ring_;
  size_t head_ = 0, count_ = 0;
  Vec3 lastAdded_{0};
  bool hasLast_ = false;  // a still object adds no points, even once its old ones faded
};

void registerRenderComponents(Registry& r);

}  // namespace gz
