#include "engine/render/model.h"

#include "engine/app.h"
#include "engine/core/file.h"

namespace gz {

namespace {

/// A glTF file read for one node choice: its parts (textures indexed from 0) and textures, or
/// why it could not be used.
struct ReadModel {
  std::vector<ModelPart> parts;
  std::vector<ModelTexture> textures;
  std::string error;
};

/// Files read in this process, shared by every app and by a scene load's work (which reads them
/// ahead, off the frame): a model first drawn at a switch or in play parses nothing.
std::shared_ptr<const ReadModel> readModel(const std::string& path, const std::string& node,
                                           bool children) {
  static KeptByFile<ReadModel> kept(64);
  return kept.get(path + '\n' + node + (children ? "\n+" : "\n-"), path, [&] {
    auto r = std::make_shared<ReadModel>();
    if (!loadGltf(path, node, children, r->parts, r->textures, r->error)) r->parts.clear();
    return r;
  });
}

std::string modelPath(const std::string& assetDir, const std::string& file) {
  return !file.empty() && file[0] == '/' ? file : assetDir + "/" + file;
}

}  // namespace

void warmModel(const std::string& assetDir, const std::string& file, const std::string& node,
               bool children) {
  if (!file.empty()) readModel(modelPath(assetDir, file), node, node.empty() || children);
}

Models& Models::of(App& app) {
  Models& m = app.shared<Models>();
  m.app_ = &app;
  return m;
}

MeshData brokenModelBox() {
  MeshData box = buildPrimitive(PrimitiveMesh::Cube);
  for (MeshVertex& v : box.vertices) v.r = 255, v.g = 0, v.b = 255, v.a = 255;
  return box;
}

const Model& Models::get(const std::string& file, const std::string& node, bool children) {
  if (node.empty()) children = true;
  for (const auto& m : models_)
    if (m->file == file && m->node == node && m->children == children) return *m;
  auto model = std::make_unique<Model>();
  model->file = file;
  model->node = node;
  model->children = children;
  std::string error;
  const size_t before = textures_.size();
  if (file.empty()) {
    error = "no file named";
  } else if (auto read = readModel(modelPath(app_->assetDir(), file), node, children);
             read->error.empty()) {
    model->parts = read->parts;
    for (ModelPart& p : model->parts)
      if (p.texture >= 0) p.texture += int(before);
    textures_.insert(textures_.end(), read->textures.begin(), read->textures.end());
  } else {
    error = read->error;
  }
  if (!error.empty()) {
    model->broken = true;
    model->error = error;
    model->parts.clear();
    model->parts.push_back(ModelPart{brokenModelBox(), -1});
    app_->log().error("model \"" + file + "\"" + (node.empty() ? "" : " node \"" + node + "\"") +
                      ": " + error + "; drawn as a magenta box");
  }
  if (textures_.size() != before) ++version_;
  float r = 0;
  for (const ModelPart& p : model->parts) r = std::max(r, meshBoundRadius(p.mesh));
  model->radius = r;
  models_.push_back(std::move(model));
  return *models_.back();
}

}  // namespace gz
