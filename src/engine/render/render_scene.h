// The live drawables of one app: components add themselves when enabled and leave when
// disabled, so the renderer and the visibility queries never walk the object tree for them.
// Engine-internal (render and ui); gameplay uses the components instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render.h"

namespace gz {

class App;
class ProceduralMesh;
class WaterPlane;
class Atmosphere;
class BlobShadow;

struct RenderScene {
  std::vector<Camera*> cameras;  // in enable order
  std::vector<Light*> lights;
  std::vector<MeshRenderer*> meshes;
  std::vector<TextMesh*> texts;
  std::vector<SpriteRenderer*> sprites;
  std::vector<ParticleSystem*> particles;
  std::vector<TrailRenderer*> trails;
  std::vector<ProceduralMesh*> terrains;  // ground for blob shadows
  std::vector<WaterPlane*> waters;
  std::vector<BlobShadow*> shadows;
  std::vector<Atmosphere*> atmospheres;  // enabled ones; the last enabled is the one in use
  uint32_t nextParticleSeed = 1;
  /// Names already reported as problems (so each is logged once per app).
  std::vector<std::string> reported;

  /// Room for the drawables of a large scene, so switching pooled objects on mid-game never
  /// grows a list; a bigger scene grows them once, while it loads or on first use.
  RenderScene();
  static RenderScene& of(App& app);

  template <class T>
  static void add(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  template <class T>
  static void remove(std::vector<T*>& list, T* item) {
    // Keeps the order: cameras of equal depth draw in enable order.
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
  }
  /// True the first time prefix + name is seen (for log-once problems); no allocation after that.
  bool firstReport(std::string_view prefix, std::string_view name) {
    for (const std::string& r : reported)
      if (r.size() == prefix.size() + name.size() && r.compare(0, prefix.size(), prefix) == 0 &&
          r.compare(prefix.size(), name.size(), name) == 0)
        return false;
    reported.push_back(std::string(prefix) + std::string(name));
    return true;
  }
};

}  // namespace gz
