// A glTF file, text (.gltf) or, built as fuzz_glb, binary (.glb): loaded whole and by node.
// Whatever it holds, the load ends in parts to draw or in an error, and a failed load leaves
// nothing behind.
#include "engine/render/model.h"
#include "fuzz_support.h"

#ifndef GZ_FUZZ_GLTF_EXT
#define GZ_FUZZ_GLTF_EXT ".gltf"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  static const std::string path = fuzz::scratchDir() + "/model" GZ_FUZZ_GLTF_EXT;
  fuzz::writeBytes(path, data, size);
  for (const char* node : {"", "Head"}) {
    std::vector<ModelPart> parts;
    std::vector<ModelTexture> textures;
    std::string error;
    const bool ok = loadGltf(path, node, true, parts, textures, error);
    if (ok == parts.empty() || ok != error.empty() || (!ok && !textures.empty())) abort();
  }
  return 0;
}
