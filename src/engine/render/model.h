// Models from glTF 2.0 files (.gltf, .glb): loaded once per app, shared by every renderer that
// names them. A model's node tree is flattened into parts in model space (one per texture), so
// it draws in the same batch as the primitives. A file that cannot be used gives a magenta box
// and one error naming the file and what is wrong.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"

namespace gz {

class App;

/// An RGBA image (top row first) a model part samples.
struct ModelTexture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool nearest = false;  ///< magnified without smoothing (pixel-art textures)
};

struct ModelPart {
  MeshData mesh;     ///< model space; vertex colours hold base colour times vertex colour
  int texture = -1;  ///< index into Models::texture, -1: none
};

struct Model {
  std::string file;      ///< as the scene named it
  std::string node;      ///< the node drawn with its subtree; empty: every scene root
  bool children = true;  ///< with node: its children too (false: its own mesh only)
  std::vector<ModelPart> parts;
  float radius = 0;     ///< bounding sphere about the model's origin
  bool broken = false;  ///< the file could not be used: parts hold the magenta box
  std::string error;    ///< what was wrong (broken only)
};

/// Reads a glTF file into parts (node transforms applied). Only node (and its subtree, unless
/// children is false) when node is not empty. Textures found are appended to textures, parts index
/// into it. False with error set when the file is missing, malformed or uses what we do not draw.
bool loadGltf(const std::string& path, const std::string& node, bool children,
              std::vector<ModelPart>& parts, std::vector<ModelTexture>& textures,
              std::string& error);

/// The models of one app, cached by file and node.
class Models {
 public:
  static Models& of(App& app);
  /// The model for file (relative to the asset folder, or absolute) and node; loaded on first
  /// use. Never null: a broken file gives the magenta box (and logs its error once).
  const Model& get(const std::string& file, const std::string& node = "", bool children = true);
  const ModelTexture& texture(int i) const { return textures_[size_t(i)]; }
  int textureCount() const { return int(textures_.size()); }
  /// Bumped whenever a texture is added (the renderer uploads new ones).
  uint32_t version() const { return version_; }

 private:
  App* app_ = nullptr;
  std::vector<std::unique_ptr<Model>> models_;
  std::vector<ModelTexture> textures_;
  uint32_t version_ = 0;
};

/// Reads the glTF file (relative to assetDir, or absolute) for node into the process's read
/// models, which Models::get of every app takes copies from; any thread (a scene load's work).
void warmModel(const std::string& assetDir, const std::string& file, const std::string& node,
               bool children);

/// The magenta box drawn for a model that cannot be used (a unit cube).
MeshData brokenModelBox();

}  // namespace gz
