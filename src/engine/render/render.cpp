/*
 * Gives the scene's drawable components their runtime behaviour: cameras, lights, meshes, text,
 * sprites, particles and trails. A component puts itself on its list in the app's shared
 * RenderScene in OnEnable and takes itself off in OnDisable, and the visibility tests walk the
 * camera list from there. Materials are shared by name, so a MaterialAsset fills an entry on Awake
 * that renderers look up later. Particles and trails live in pools sized in Preload, which Awake
 * also runs, and are then advanced in Update or LateUpdate. The registration function at the end
 * ties the component types to their names and adds the scene load warmers.
 */
#include "engine/render/render.h"

#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.h"
#include "engine/render/atmosphere.h"
#include "engine/render/mesh.h"
#include "engine/render/model.h"
#include "engine/render/procedural.h"
#include "engine/render/render_scene.h"
#include "engine/scene/scene_manager.h"

namespace gz {

// Room is set aside up front so that lists within these counts grow without reallocating in the
// middle of play; they are starting capacities, not limits.
RenderScene::RenderScene() {
  cameras.reserve(16);
  lights.reserve(16);
  meshes.reserve(4096);
  texts.reserve(512);
  sprites.reserve(512);
  particles.reserve(256);
  trails.reserve(256);
  terrains.reserve(16);
  waters.reserve(16);
  shadows.reserve(512);
  atmospheres.reserve(16);
}

RenderScene& RenderScene::of(App& app) {
  return app.shared<RenderScene>();
}

// Scale applies first, then rotation, then translation, and the recursion puts each parent's
// matrix on the left up to the root. A child at local x = 1 under an unrotated parent at the
// origin with scale 2 ends up at x = 2. Nothing is cached, so the cost grows with the depth of the
// hierarchy.
Mat4 worldMatrix(const Object& o) {
  Mat4 local = glm::translate(Mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation());
  local = glm::scale(local, o.localScale());
  return o.parent() ? worldMatrix(*o.parent()) * local : local;
}

// ---- materials ----

Materials& Materials::of(App& app) {
  return app.shared<Materials>();
}

// Finds or creates. Each Material is a separate heap allocation, so references handed out stay
// valid when the list grows; MeshRenderer relies on this when it keeps a pointer.
Material& Materials::get(const std::string& name) {
  if (Material* m = find(name)) return *m;
  items_.push_back(std::make_unique<Material>());
  items_.back()->name = name;
  return *items_.back();
}

const Material* Materials::find(const std::string& name) const {
  for (auto& m : items_)
    if (m->name == name) return m.get();
  return nullptr;
}

Material* Materials::find(const std::string& name) {
  // The cast to const selects the other overload; without it this function would call itself
  // without end. Casting const away again is legal because the items themselves are not const.
  return const_cast<Material*>(static_cast<const Materials*>(this)->find(name));
}

void MaterialAsset::Awake() {
  if (materialName.empty()) {
    app().log().error("MaterialAsset on \"" + object().path() + "\": materialName is empty");
    return;
  }
  // The fields are copied once, so a later change to this component does not reach the material
  // from here. When two assets share a name, the one that wakes last wins.
  Material& m = Materials::of(app()).get(materialName);
  m.color = color;
  m.emission = emission;
  m.unlit = unlit;
  m.smoothness = smoothness;
}

void MaterialAsset::reflect(ClassBuilder<MaterialAsset>& c) {
  c.field("materialName", &MaterialAsset::materialName)
      .field("color", &MaterialAsset::color)
      .field("emission", &MaterialAsset::emission)
      .field("unlit", &MaterialAsset::unlit)
      .field("smoothness", &MaterialAsset::smoothness);
}

RenderSettings& RenderSettings::of(App& app) {
  return app.shared<RenderSettings>();
}

// ---- camera ----

Mat4 Camera::viewMatrix() const {
  return viewMatrix(object().rotation());
}

Mat4 Camera::viewMatrix(const Quat& rotation) const {
  // The inverse of the camera's placement: the world is moved by minus the position, then turned
  // back. The object's scale is left out, so a scaled parent does not stretch the view itself.
  return glm::mat4_cast(inverse(rotation)) * glm::translate(Mat4(1), -object().position());
}

// Near must stay above zero for a perspective projection, and far must differ from near because
// the matrix divides by their difference. Near 0 with far 0 becomes 0.0001 and 0.0011.
Vec2 Camera::clipRange() const {
  const float n = std::max(nearClipPlane, 1e-4f);
  return Vec2(n, std::max(farClipPlane, n + 1e-3f));
}

Mat4 Camera::projectionMatrix(float aspect) const {
  const Vec2 range = clipRange();
  const float n = range.x, f = range.y;
  if (aspect <= 0) aspect = 1;
  if (orthographic) {
    // orthographicSize is half the visible height: size 5 at aspect 2 shows 10 units by 20.
    const float h = orthographicSize, w = h * aspect;
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  // Left-handed with +z forward and clip depth from -1 to 1; the near plane in seesSphere depends
  // on that depth range. The field of view is vertical, and the clamp keeps it off 0 and 180
  // degrees, where the projection breaks down.
  return glm::perspectiveLH_NO(clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad, aspect, n, f);
}

float Camera::aspect() const {
  if (!world().hasApp()) return 1;
  Screen& s = app().screen();
  // The viewport's z and w are fractions of the screen, so 0.5 by 1 on a 1920 by 1080 screen gives
  // 960 / 1080, about 0.89.
  const float w = viewport.z * float(s.effectiveWidth()),
              h = viewport.w * float(s.effectiveHeight());
  return h > 0 ? w / h : 1.0f;
}

// x and y run from 0 to 1 across the view, from the bottom left, while z is the distance along the
// camera's forward axis in world units. A point behind the camera still gets x and y, mirrored
// through the centre in perspective, so callers must check that z is positive.
Vec3 Camera::worldToViewportPoint(const Vec3& p) const {
  const Vec4 v = viewMatrix() * Vec4(p, 1);
  const Vec4 c = projectionMatrix(aspect()) * v;
  // In perspective, w is zero for points level with the camera, where the division has no answer;
  // the centre of the view stands in.
  if (std::fabs(c.w) < 1e-8f) return Vec3(0.5f, 0.5f, v.z);
  return Vec3(c.x / c.w * 0.5f + 0.5f, c.y / c.w * 0.5f + 0.5f, v.z);
}

// Tests the sphere against the six frustum planes, taken as sums and differences of the rows of
// the view-projection matrix, with normals pointing inwards. The test is conservative: a sphere
// just outside a corner may lie behind no single plane and still count as seen.
bool Camera::seesSphere(const Vec3& centre, float radius) const {
  const Mat4 m = projectionMatrix(aspect()) * viewMatrix();
  // glm indexes by column first, so a row has to be gathered across the four columns.
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const Vec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (const Vec4& pl : planes) {
    const float len = glm::length(Vec3(pl));
    if (len < 1e-8f) continue;
    // Dividing by the normal's length turns the value into a true distance, comparable with the
    // radius. At radius 1, a centre 0.5 outside a plane gives -0.5 and passes, while 1.5 outside
    // gives -1.5 and is rejected.
    if ((glm::dot(Vec3(pl), centre) + pl.w) / len < -radius) return false;
  }
  return true;
}

// The first active camera tagged MainCamera wins; otherwise the first active one in list order is
// used, and null is returned when there is none.
Camera* Camera::main(App& app) {
  Camera* first = nullptr;
  for (Camera* c : RenderScene::of(app).cameras) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

// A world without an app has no draw lists, so it skips this step. OnDisable must mirror it, since
// the lists hold plain pointers to the components.
void Camera::OnEnable() {
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).cameras, this);
}
void Camera::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).cameras, this);
}

void Camera::reflect(ClassBuilder<Camera>& c) {
  c.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("clearFlags", &Camera::clearFlags, {"Skybox", "SolidColor", "Depth", "Nothing"})
      .field("clearColor", &Camera::clearColor)
      .field("viewport", &Camera::viewport)
      .field("depth", &Camera::depth)
      .field("cullingMask", &Camera::cullingMask)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize);
}

// ---- light ----

void Light::OnEnable() {
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).lights, this);
}
void Light::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).lights, this);
}
void Light::reflect(ClassBuilder<Light>& c) {
  c.field("type", &Light::type, {"Directional"})
      .field("color", &Light::color)
      .field("intensity", &Light::intensity);
}

// ---- mesh renderer ----

const Material* MeshRenderer::sharedMaterial() const {
  if (material.empty() || !world().hasApp()) return nullptr;
  // Comparing names makes a changed material field take effect on the next call. A failed lookup
  // leaves null in the cache and is tried again, so a material created later is still picked up.
  if (cached_ && cached_->name == material) return cached_;
  cached_ = Materials::of(app()).find(material);
  return cached_;
}

// A material's colour replaces the renderer's own colour; the two are not multiplied.
Color MeshRenderer::drawColor() const {
  const Material* m = sharedMaterial();
  return m ? m->color : color;
}

void MeshRenderer::worldBounds(Vec3& centre, float& radius) const {
  const Object& o = object();
  centre = o.position();
  const Vec3 s = glm::abs(o.lossyScale());
  // The largest axis scale keeps the sphere around the mesh under uneven or mirrored scaling:
  // radius 0.5 with scale (1, -3, 2) gives 1.5.
  radius = boundRadius() * std::max(s.x, std::max(s.y, s.z));
}

const Model* MeshRenderer::resolvedModel() const {
  if (model.empty() || !world().hasApp()) return nullptr;
  // The lookup runs again only when the file, node or child setting differs from those of the
  // stored model.
  if (!model_ || modelFile_ != model || modelNode_ != node || modelChildren_ != nodeChildren) {
    model_ = &Models::of(app()).get(model, node, nodeChildren);
    modelChildren_ = nodeChildren;
    modelFile_ = model;
    modelNode_ = node;
  }
  return model_;
}

ProceduralMesh* MeshRenderer::procedural() const {
  return model.empty() ? object().get<ProceduralMesh>() : nullptr;
}

// The order sets which surface counts: a model file first, then a ProceduralMesh on the same
// object, then the built-in primitive.
float MeshRenderer::boundRadius() const {
  if (const Model* m = resolvedModel()) return m->radius;
  if (ProceduralMesh* p = procedural()) return p->boundRadius();
  return primitiveBoundRadius(mesh);
}

static bool layerDrawn(const Camera& cam, const Object& o) {
  // Masking the layer to 0..31 keeps the shift defined. A cullingMask of 5 (binary 101) draws
  // layers 0 and 2.
  return (unsigned(cam.cullingMask) >> unsigned(o.layer() & 31)) & 1u;
}

bool MeshRenderer::isVisibleTo(const Camera& cam) const {
  if (!isActiveAndEnabled() || !cam.isActiveAndEnabled() || !layerDrawn(cam, object()))
    return false;
  Vec3 c;
  float r;
  worldBounds(c, r);
  return cam.seesSphere(c, r);
}

bool MeshRenderer::isVisible() const {
  if (!isActiveAndEnabled() || !world().hasApp()) return false;
  for (Camera* cam : RenderScene::of(app()).cameras)
    if (isVisibleTo(*cam)) return true;
  return false;
}

void MeshRenderer::Awake() {
  // Called for its side effect: asking for the radius resolves the model or builds the procedural
  // mesh now instead of during the first drawn frame.
  boundRadius();
}
void MeshRenderer::Preload() {
  Awake();
  if (world().hasApp()) RenderScene::of(app());  // the draw lists, when this is the first
}

void MeshRenderer::OnEnable() {
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).meshes, this);
}
void MeshRenderer::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).meshes, this);
}

void MeshRenderer::reflect(ClassBuilder<MeshRenderer>& c) {
  c.field("mesh", &MeshRenderer::mesh, {"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"})
      .field("material", &MeshRenderer::material)
      .field("color", &MeshRenderer::color)
      .field("model", &MeshRenderer::model)
      .field("node", &MeshRenderer::node)
      .field("nodeChildren", &MeshRenderer::nodeChildren)
      .field("emission", &MeshRenderer::emission);
}

// ---- text mesh ----

static const std::vector<std::string> kAnchorNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                      "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                      "LowerLeft",  "LowerCenter",  "LowerRight"};

void TextMesh::OnEnable() {
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).texts, this);
}
void TextMesh::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).texts, this);
}
void TextMesh::reflect(ClassBuilder<TextMesh>& c) {
  c.field("text", &TextMesh::text)
      .field("font", &TextMesh::font)
      .field("fontSize", &TextMesh::fontSize)
      .field("characterSize", &TextMesh::characterSize)
      .field("lineSpacing", &TextMesh::lineSpacing)
      .field("color", &TextMesh::color)
      .field("anchor", &TextMesh::anchor, kAnchorNames)
      .field("alignment", &TextMesh::alignment, {"Left", "Center", "Right"})
      .field("rich", &TextMesh::rich);
}

// ---- sprite ----

bool SpriteRenderer::isVisible() const {
  if (!isActiveAndEnabled() || !world().hasApp()) return false;
  const Object& o = object();
  const Vec3 s = glm::abs(o.lossyScale());
  // Half the diagonal covers the sprite about its own centre, and the pivot terms add how far that
  // centre lies from the object's position. A 2 by 2 sprite with pivot (0, 0) at scale 1 gives
  // 1.41 + 1 + 1 = 3.41, more than the 2.83 to its far corner, so the test errs towards visible.
  const float r =
      0.5f * std::sqrt(size.x * size.x + size.y * size.y) * std::max(s.x, std::max(s.y, s.z)) +
      std::fabs(pivot.x - 0.5f) * size.x * s.x + std::fabs(pivot.y - 0.5f) * size.y * s.y;
  for (Camera* cam : RenderScene::of(app()).cameras)
    if (cam->isActiveAndEnabled() && layerDrawn(*cam, o) && cam->seesSphere(o.position(), r))
      return true;
  return false;
}

void SpriteRenderer::OnEnable() {
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).sprites, this);
}
void SpriteRenderer::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).sprites, this);
}
void SpriteRenderer::reflect(ClassBuilder<SpriteRenderer>& c) {
  c.field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color)
      .field("size", &SpriteRenderer::size)
      .field("pivot", &SpriteRenderer::pivot)
      .field("sortingOrder", &SpriteRenderer::sortingOrder);
}

// ---- particles ----

float ParticleSystem::random01() {
  // xorshift32: cheap, and a stream of its own per system.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result can reach 0 but stays below 1.
  return float(rng_ >> 8) / 16777216.0f;
}

// Systems on switched-off objects (pooled bursts) fill their pool as the scene loads.
void ParticleSystem::Preload() {
  // spawnOne takes a remainder by the pool size, so the pool must have at least one slot.
  if (maxParticles < 1) maxParticles = 1;
  pool_.resize(size_t(maxParticles));
}

void ParticleSystem::Awake() {
  Preload();
  // The shared counter gives each system a different seed, so bursts that start together do not
  // look alike.
  if (world().hasApp())
    rng_ = 0x9e3779b9u ^ (RenderScene::of(app()).nextParticleSeed++ * 0x85ebca6bu);
  // Xorshift never leaves zero, so a zero seed would return 0 for every draw.
  if (!rng_) rng_ = 1;
  if (playOnAwake) play();
}

void ParticleSystem::play() {
  playing_ = true;
  playTime_ = 0;
}

void ParticleSystem::stop() {
  // Only emission ends; particles already alive run out their lifetimes in Update.
  playing_ = false;
}

void ParticleSystem::clear() {
  alive_ = 0;
}

Color ParticleSystem::tint() const {
  if (!material.empty() && world().hasApp())
    if (const Material* m = Materials::of(app()).find(material)) return m->color;
  return startColor;
}

// Live particles fill the front of the pool, slots 0 to alive_ - 1, and a new one takes the next
// slot. The pool must not be empty.
void ParticleSystem::spawnOne() {
  Particle* p;
  if (alive_ < pool_.size()) {
    p = &pool_[alive_++];
  } else {
    p = &pool_[nextReuse_ % pool_.size()];  // full: recycle in turn
    nextReuse_ = (nextReuse_ + 1) % pool_.size();
  }
  const Object& o = object();
  const Vec3 origin = o.position();
  const Quat rot = o.rotation();
  Vec3 dir, offset(0);
  const float u = random01(), v = random01(), w = random01();
  if (shape == Shape::Cone) {
    // A direction within coneAngle of forward, starting on a disc of shapeRadius.
    const float maxCos = std::cos(clamp(coneAngle, 0.0f, 90.0f) * kDeg2Rad);
    // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap
    // instead of crowding them at the axis. For coneAngle 60, maxCos is 0.5, and u = 1 gives the
    // rim with cz = 0.5 and sz = 0.87.
    const float cz = 1 - u * (1 - maxCos), sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
    const float phi = 2 * kPi * v;
    dir = rot * Vec3(sz * std::cos(phi), sz * std::sin(phi), cz);
    // The square root evens out the density over the disc: w = 0.25 lands at half the radius.
    // Sharing phi with the direction makes particles fan outwards from where they start.
    const float rr = shapeRadius * std::sqrt(w);
    offset = rot * Vec3(rr * std::cos(phi), rr * std::sin(phi), 0);
  } else {
    // An even z with an even angle gives an even spread of directions over the whole sphere, so
    // the object's rotation need not be applied.
    const float z = 2 * u - 1, s = std::sqrt(std::max(0.0f, 1 - z * z)), phi = 2 * kPi * v;
    dir = Vec3(s * std::cos(phi), s * std::sin(phi), z);
    // The cube root does for volume what the square root does for the disc: w = 0.125 lands at
    // half the radius. Other shapes here keep a zero offset.
    if (shape == Shape::Sphere) offset = dir * (shapeRadius * std::cbrt(w));
  }
  p->position = origin + offset;
  p->velocity = dir * startSpeed;
  p->age = 0;
  p->lifetime = std::max(startLifetime, 1e-3f);
  p->size = startSize;
}

void ParticleSystem::emit(int n) {
  // Emit can be called before Preload or Awake has sized the pool. It also works while the system
  // is stopped.
  if (pool_.empty()) pool_.resize(size_t(std::max(maxParticles, 1)));
  for (int i = 0; i < n; ++i) spawnOne();
}

void ParticleSystem::Update() {
  const float dt = world().time().deltaTime;
  if (playing_) {
    playTime_ += dt;
    if (!looping && playTime_ > duration) {
      playing_ = false;
    } else if (emissionRate > 0) {
      // The fraction left over is carried between frames, so the rate holds at any frame rate: 30
      // per second at 1/60 s adds 0.5 a frame, one particle every second frame.
      emitCarry_ += emissionRate * dt;
      while (emitCarry_ >= 1) {
        emitCarry_ -= 1;
        spawnOne();
      }
    }
  }
  // This is the change of velocity for this frame, already multiplied by dt. Velocity is updated
  // before position below.
  const Vec3 g(0, -9.81f * gravityModifier * dt, 0);
  for (size_t i = 0; i < alive_;) {
    Particle& p = pool_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = pool_[--alive_];  // order does not matter: swap the last one in
      // The index stays put because the particle just swapped in has not been aged or moved yet.
      continue;
    }
    p.velocity += g;
    p.position += p.velocity * dt;
    ++i;
  }
}

void ParticleSystem::OnEnable() {
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).particles, this);
}
void ParticleSystem::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).particles, this);
}

void ParticleSystem::reflect(ClassBuilder<ParticleSystem>& c) {
  c.field("maxParticles", &ParticleSystem::maxParticles)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("endSizeFactor", &ParticleSystem::endSizeFactor)
      .field("fadeOut", &ParticleSystem::fadeOut)
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("emissionRate", &ParticleSystem::emissionRate)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("looping", &ParticleSystem::looping)
      .field("duration", &ParticleSystem::duration)
      .field("shape", &ParticleSystem::shape, {"Sphere", "Cone", "Point"})
      .field("shapeRadius", &ParticleSystem::shapeRadius)
      .field("coneAngle", &ParticleSystem::coneAngle)
      .field("material", &ParticleSystem::material)
      .op("Emit", &ParticleSystem::emit)
      .op("Play", &ParticleSystem::play)
      .op("Stop", &ParticleSystem::stop)
      .op("Clear", &ParticleSystem::clear);
}

// ---- trail ----

void TrailRenderer::Preload() {
  // A ribbon needs two points to form one segment.
  if (maxPoints < 2) maxPoints = 2;
  ring_.resize(size_t(maxPoints));
}

void TrailRenderer::Awake() {
  Preload();
}

void TrailRenderer::clear() {
  head_ = count_ = 0;
  hasLast_ = false;
}

// The ring holds count_ points from head_, oldest first, wrapping at the end. With 4 slots, head_
// 3 and count_ 2, the points sit in slots 3 and 0, and the next goes to (3 + 2) % 4 = 1.
void TrailRenderer::LateUpdate() {
  if (ring_.empty()) return;
  const double now = world().time().time;
  // Points are stored in order of birth, so the loop can stop at the first one still young enough.
  // It runs before the emitting check so that a trail switched off still fades away.
  while (count_ > 0 && now - ring_[head_].born > double(time)) {
    head_ = (head_ + 1) % ring_.size();
    --count_;
  }
  if (!emitting) return;
  const Vec3 p = object().position();
  // An object that stands still adds no points, so its trail dries up after time seconds. After
  // clear() the first point is taken whatever the distance.
  if (hasLast_ && distance(lastAdded_, p) < minVertexDistance) return;
  lastAdded_ = p;
  hasLast_ = true;
  if (count_ == ring_.size()) {  // full: the oldest point gives way
    head_ = (head_ + 1) % ring_.size();
    --count_;
  }
  ring_[(head_ + count_) % ring_.size()] = Point{p, now};
  ++count_;
}

void TrailRenderer::OnEnable() {
  // A pooled object coming back elsewhere must not draw a streak from where it was.
  clear();
  if (world().hasApp()) RenderScene::add(RenderScene::of(app()).trails, this);
}
void TrailRenderer::OnDisable() {
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).trails, this);
}

void TrailRenderer::reflect(ClassBuilder<TrailRenderer>& c) {
  c.field("time", &TrailRenderer::time)
      .field("startWidth", &TrailRenderer::startWidth)
      .field("endWidth", &TrailRenderer::endWidth)
      .field("startColor", &TrailRenderer::startColor)
      .field("endColor", &TrailRenderer::endColor)
      .field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .field("emitting", &TrailRenderer::emitting)
      .field("maxPoints", &TrailRenderer::maxPoints)
      .op("Clear", &TrailRenderer::clear);
}

namespace {

/// A scene load's warmer for MeshRenderer: reads the model file it draws.
void warmMeshRendererModel(const Component& fields, const SceneManager::WarmContext& context) {
  // The cast is unchecked; it holds because this warmer is registered under the name MeshRenderer
  // below.
  const auto& mr = static_cast<const MeshRenderer&>(fields);
  warmModel(context.assetDir, mr.model, mr.node, mr.nodeChildren);
}

}  // namespace

void registerRenderComponents(Registry& r) {
  r.add<MaterialAsset, Component>("MaterialAsset");
  r.add<Camera, Component>("Camera");
  r.add<Light, Component>("Light");
  r.add<MeshRenderer, Component>("MeshRenderer");
  r.add<TextMesh, Component>("TextMesh");
  r.add<SpriteRenderer, Component>("SpriteRenderer");
  r.add<ParticleSystem, Component>("ParticleSystem");
  r.add<TrailRenderer, Component>("TrailRenderer");
  r.add<ProceduralMesh, Component>("ProceduralMesh");
  // The name decides which component's fields a warmer receives, so it must match the type that
  // the warmer casts to.
  SceneManager::addLoadWarmer("ProceduralMesh", warmProceduralMesh);
  SceneManager::addLoadWarmer("MeshCollider", warmMeshCollider);
  SceneManager::addLoadWarmer("MeshRenderer", warmMeshRendererModel);
  r.add<SnapToGround, Component>("SnapToGround");
  registerAtmosphereComponents(r);
}

}  // namespace gz
