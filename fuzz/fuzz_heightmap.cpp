// A heightmap image under a terrain: the grid is built (and sampled) or the image is refused
// by name; the terrain is flat then.
#include "engine/render/procedural.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  static const std::string path = fuzz::scratchDir() + "/heights.png";
  fuzz::writeBytes(path, data, size);
  ProceduralParams p;
  p.shape = ProceduralParams::Shape::Terrain;
  p.size = Vec3(40, 6, 30);
  p.segments = 32;
  p.heightmap = path;
  HeightGrid g;
  std::string error;
  const MeshData m = buildProcedural(p, "", &g, error);
  if (m.vertices.empty() || size_t(g.columns) * size_t(g.rows) != g.heights.size()) abort();
  for (float h : g.heights)
    if (!(h >= 0 && h <= p.size.y)) abort();  // black low, white high, nothing outside
  float y;
  g.heightAt(1.5f, -2.5f, y);
  return 0;
}
