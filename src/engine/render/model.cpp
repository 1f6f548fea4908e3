/*
 * Hands out models by file, node and children flag: a cached one if it exists, otherwise one
 * loaded from glTF, measured and kept, with the magenta box standing in when loading fails.
 */
#include "engine/render/model.h"

#include "engine/app.h"

namespace gz {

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
  // Without a node the flag has no meaning; fixing it to true lets both spellings share one cache
  // entry.
  if (node.empty()) children = true;
  for (const auto& m : models_)
    if (m->file == file && m->node == node && m->children == children) return *m;
  auto model = std::make_unique<Model>();
  model->file = file;
  model->node = node;
  model->children = children;
  const std::string path = !file.empty() && file[0] == '/' ? file : app_->assetDir() + "/" + file;
  std::string error;
  const size_t before = textures_.size();
  if (file.empty())
    error = "no file named";
  else if (!loadGltf(path, node, children, model->parts, textures_, error))
    model->parts.clear();
  // The broken model is cached like a good one, so its file is not read or logged again.
  if (!error.empty()) {
    model->broken = true;
    model->error = error;
    model->parts.clear();
    model->parts.push_back(ModelPart{brokenModelBox(), -1});
    app_->log().error("model \"" + file + "\"" + (node.empty() ? "" : " node \"" + node + "\"") +
                      ": " + error + "; drawn as a magenta box");
  }
  // Compared by count, so textures appended before a failed load are announced too.
  if (textures_.size() != before) ++version_;
  float r = 0;
  for (const ModelPart& p : model->parts) r = std::max(r, meshBoundRadius(p.mesh));
  model->radius = r;
  // The models sit behind unique_ptr, so references returned earlier survive growth of the vector.
  models_.push_back(std::move(model));
  return *models_.back();
}

}  // namespace gz
