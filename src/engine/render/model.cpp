#include "engine/render/model.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "engine/app.h"

namespace gz {

namespace {

/// A glTF file read for one node choice: its parts (textures indexed from 0) and textures, or
/// why it could not be used.
struct ReadModel {
  std::string path, node;
  bool children = true;
  off_t size = 0;
  time_t mtime = 0;
  long mtimeNs = 0;
  std::vector<ModelPart> parts;
  std::vector<ModelTexture> textures;
  std::string error;
};

/// Files read in this process, shared by every app and by a scene load's work (which reads them
/// ahead, off the frame): a model first drawn at a switch or in play parses nothing. Checked
/// against the file's size and change time, so an edited file is read again; the kKept used last
/// are kept.
std::shared_ptr<const ReadModel> readModel(const std::string& path, const std::string& node,
                                           bool children) {
  static std::mutex m;
  static std::vector<std::shared_ptr<const ReadModel>> kept;
  constexpr size_t kKept = 64;
  struct stat st;
  const bool stamped = stat(path.c_str(), &st) == 0;
  auto same = [&](const ReadModel& r) {
    return r.path == path && r.node == node && r.children == children && r.size == st.st_size &&
           r.mtime == st.st_mtim.tv_sec && r.mtimeNs == st.st_mtim.tv_nsec;
  };
  if (stamped) {
    std::lock_guard<std::mutex> lock(m);
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (same(**it)) {
        std::rotate(it, it + 1, kept.end());
        return kept.back();
      }
  }
  // Read outside the lock: a worker's model does not hold up the main thread's.
  auto r = std::make_shared<ReadModel>();
  r->path = path;
  r->node = node;
  r->children = children;
  if (!loadGltf(path, node, children, r->parts, r->textures, r->error)) r->parts.clear();
  if (!stamped) return r;  // no file to tell an edit by: read again next time
  r->size = st.st_size;
  r->mtime = st.st_mtim.tv_sec;
  r->mtimeNs = st.st_mtim.tv_nsec;
  std::lock_guard<std::mutex> lock(m);
  kept.push_back(r);
  if (kept.size() > kKept) kept.erase(kept.begin());
  return r;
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
