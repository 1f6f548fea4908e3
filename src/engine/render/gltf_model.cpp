// glTF 2.0 through tinygltf: the only file that sees it. Meshes of triangles with positions,
// optional normals, vertex colours, texture coordinates, a base colour factor and a base colour
// texture (PNG or JPEG); the node tree's transforms are applied to the vertices.
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/app.h"
#include "engine/render/model.h"
#include "engine/render/procedural.h"

namespace gz {

namespace {

// Scales 0..1 to 0..255 with rounding: 0.5 gives 127.5 + 0.5, stored as 128. Values above 1 stop
// at 255. The test is written so that NaN fails it, because converting a NaN or negative float to
// uint8_t is undefined.
uint8_t unitByte(float v) {
  return v > 0 ? uint8_t(std::min(v, 1.0f) * 255.0f + 0.5f) : 0;  // NaN too
}

// A node's local transform. A full 16-number matrix wins; otherwise translation, rotation and
// scale are multiplied in that order, so a vertex is scaled first, then rotated, then moved. A
// list of any other length counts as absent and leaves its factor at identity.
glm::mat4 nodeMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    glm::mat4 m;
    // Both glTF and glm store matrices column by column, so the numbers copy straight across
    // without a transpose.
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = float(n.matrix[size_t(i)]);
    return m;
  }
  glm::mat4 m(1);
  if (n.translation.size() == 3)
    m = glm::translate(m, Vec3(n.translation[0], n.translation[1], n.translation[2]));
  if (n.rotation.size() == 4)
    m *= glm::mat4_cast(quat(float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]),
                             float(n.rotation[3])));
  if (n.scale.size() == 3) m = glm::scale(m, Vec3(n.scale[0], n.scale[1], n.scale[2]));
  return m;
}

// The largest image side decoded, for textures and heightmaps: a small compressed file of huge
// dimensions would otherwise decode to gigabytes.
constexpr int kMaxImageSide = 4096;

// Joins up to four bytes, most significant first: 0x01 0x02 gives 258. The caller must have
// checked that the bytes are there.
uint32_t bigEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

/// Width and height from a PNG's or a JPEG's header, before anything is decoded; false when
/// the bytes are neither.
bool imageDimensions(const unsigned char* b, size_t n, uint32_t& w, uint32_t& h) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // A PNG's first chunk is IHDR: after the 8-byte signature come its length (at 8), its type (at
  // 12), the width (at 16) and the height (at 20), hence the 24 bytes needed.
  if (n >= 24 && std::memcmp(b, kPng, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0) {
    w = bigEndian(b + 16, 4), h = bigEndian(b + 20, 4);
    return true;
  }
  if (n < 4 || b[0] != 0xff || b[1] != 0xd8) return false;
  // JPEG: walk the marker segments to the frame header (SOF0..SOF15 but DHT, JPG and DAC).
  for (size_t i = 2; i + 4 <= n;) {
    if (b[i] != 0xff) return false;
    const unsigned char marker = b[i + 1];
    // A marker may be padded with extra 0xff bytes, so this steps over one and looks again.
    if (marker == 0xff) {
      ++i;
      continue;
    }
    // The length counts its own two bytes but not the two of the marker. A segment at 2 with
    // length 16 therefore ends at 20, where the next marker is expected.
    const size_t length = bigEndian(b + i + 2, 2);
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      // In a frame header the marker, the length and one precision byte come before the height (at
      // 5) and the width (at 7), so nine bytes must remain.
      if (i + 9 > n) return false;
      h = bigEndian(b + i + 5, 2), w = bigEndian(b + i + 7, 2);
      return true;
    }
    // A length below 2 does not even cover its own field, so the segment is malformed.
    if (length < 2) return false;
    i += 2 + length;
  }
  return false;
}

/// True unless bytes is an image stored in a buffer view of m that runs past its buffer:
/// tinygltf hands such a view's bytes over unchecked.
bool imageInItsBuffer(const tinygltf::Model& m, const unsigned char* bytes, int size) {
  // Addresses are compared as integers, since a view with a bad offset would give a pointer
  // outside its buffer, which is undefined even to form.
  const auto at = reinterpret_cast<uintptr_t>(bytes);
  for (const tinygltf::BufferView& v : m.bufferViews) {
    if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) continue;
    const std::vector<unsigned char>& data = m.buffers[size_t(v.buffer)].data;
    if (reinterpret_cast<uintptr_t>(data.data()) + v.byteOffset != at || int(v.byteLength) != size)
      continue;  // not this view
    // Testing the offset first keeps the subtraction from wrapping. With a buffer of 100 bytes,
    // offset 90 and length 20, only 10 bytes are left and the image is refused.
    return v.byteOffset <= data.size() && v.byteLength <= data.size() - v.byteOffset;
  }
  return true;  // from a URI: bytes of its own
}

/// Decodes an image of at most kMaxImageSide on a side; the same signature as tinygltf's own
/// image loader, which it calls. user is the model being loaded.
bool loadBoundedImage(tinygltf::Image* image, const int index, std::string* err, std::string* warn,
                      int reqWidth, int reqHeight, const unsigned char* bytes, int size,
                      void* user) {
  // This has to come first: imageDimensions already reads the bytes.
  if (!imageInItsBuffer(*static_cast<const tinygltf::Model*>(user), bytes, size)) {
    if (err) *err += "image " + std::to_string(index) + " runs past the end of its buffer";
    return false;
  }
  uint32_t w = 0, h = 0;
  // A negative size becomes 0 here; cast directly to size_t it would turn into a huge length.
  if (!imageDimensions(bytes, size_t(std::max(size, 0)), w, h)) {
    if (err) *err += "image " + std::to_string(index) + " is not a PNG or JPEG image";
    return false;
  }
  if (w == 0 || h == 0 || w > uint32_t(kMaxImageSide) || h > uint32_t(kMaxImageSide)) {
    if (err)
      *err += "image " + std::to_string(index) + " is " + std::to_string(w) + "x" +
              std::to_string(h) + " pixels, past the " + std::to_string(kMaxImageSide) +
              " a side that is read";
    return false;
  }
  // The last argument is null and not user, because tinygltf's own loader would take that pointer
  // for its decoding options, while user points to the model.
  return tinygltf::LoadImageData(image, index, err, warn, reqWidth, reqHeight, bytes, size,
                                 nullptr);
}

/// Reads float components of one element of an accessor (normalised integers as 0..1).
class AccessorReader {
 public:
  // Runs every check up front and sets data_ only when all have passed, so ok() stands for the
  // whole chain. A reader that fails part-way may still have acc_ set, and then count() and
  // componentType() answer from the accessor.
  AccessorReader(const tinygltf::Model& m, int index) {
    if (index < 0 || size_t(index) >= m.accessors.size()) return;
    acc_ = &m.accessors[size_t(index)];
    if (acc_->bufferView < 0 || size_t(acc_->bufferView) >= m.bufferViews.size()) return;
    const tinygltf::BufferView& view = m.bufferViews[size_t(acc_->bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= m.buffers.size()) return;
    const tinygltf::Buffer& buf = m.buffers[size_t(view.buffer)];
    comps_ = tinygltf::GetNumComponentsInType(uint32_t(acc_->type));
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(acc_->componentType));
    if (comps_ <= 0 || size <= 0) return;
    const int stride = acc_->ByteStride(view);
    if (stride <= 0 || acc_->sparse.isSparse) return;  // malformed, or sparse: not read
    stride_ = size_t(stride);
    // Every sum and product checked against what is left, so a huge count cannot wrap round.
    const size_t have = buf.data.size();
    if (view.byteOffset > have || view.byteLength > have - view.byteOffset) return;
    const size_t end = view.byteOffset + view.byteLength;
    if (acc_->byteOffset > end - view.byteOffset) return;
    const size_t start = view.byteOffset + acc_->byteOffset;
    const size_t element = size_t(comps_ * size);
    // The last element needs only its own size, not a full stride. With 36 bytes left, element 12
    // and stride 12, (36 - 12) / 12 = 2, so a count of 3 passes and 4 does not.
    if (acc_->count > 0 &&
        (element > end - start || acc_->count - 1 > (end - start - element) / stride_))
      return;
    data_ = buf.data.data() + start;
  }
  // Must be true before get() or index() is called: neither checks the pointer or its arguments.
  bool ok() const { return data_ != nullptr; }
  // Taken from the accessor even when its data was refused, so a caller must not read a nonzero
  // count as readable data.
  size_t count() const { return acc_ ? acc_->count : 0; }
  int components() const { return comps_; }
  // Component c of element i, with i below count() and c below components(). Values are copied out
  // with memcpy because file offsets need not be aligned for the type. Component types without a
  // case read as 0.
  float get(size_t i, int c) const {
    const unsigned char* p = data_ + i * stride_;
    switch (acc_->componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p + c * 4, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return float(p[c]) / 255.0f;  // colours and coordinates: normalised
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p + c * 2, 2);
        return float(v) / 65535.0f;
      }
      default:
        return 0;
    }
  }
  // Element i as a plain integer, not scaled as in get(). It serves index accessors and reads just
  // the first component.
  uint32_t index(size_t i) const {
    const unsigned char* p = data_ + i * stride_;
    switch (acc_->componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return p[0];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
      default:
        return 0;
    }
  }
  int componentType() const { return acc_ ? acc_->componentType : 0; }

 private:
  // Points into the model, as data_ does, so the model must outlive the reader and stay unchanged.
  const tinygltf::Accessor* acc_ = nullptr;
  const unsigned char* data_ = nullptr;
  size_t stride_ = 0;
  int comps_ = 0;
};

// What one file may draw in all, instances of a mesh under many nodes counted each time: a
// small file whose nodes list the next one twice would otherwise copy a mesh 2^depth times.
constexpr size_t kMaxModelVertices = size_t(1) << 19, kMaxModelIndices = size_t(3) << 19,
                 kMaxNodeInstances = size_t(1) << 16;

// Walks the node tree and appends what it finds to the caller's lists. A method that returns false
// has set error and may leave half-written parts behind; loadGltf discards them. The running
// totals cover the whole load, so one Loader serves one model.
struct Loader {
  const tinygltf::Model& m;
  std::vector<ModelPart>& parts;
  std::vector<ModelTexture>& textures;
  std::string& error;
  std::vector<int> textureOf = {};  // glTF texture index -> our texture index
  size_t vertices = 0, indices = 0, nodeInstances = 0;

  // Converts a texture on first use and returns the remembered index after that. A texture that
  // cannot be used is no error: the result is -1 and the mesh is drawn without one.
  int texture(int gltfTexture) {
    if (gltfTexture < 0 || size_t(gltfTexture) >= m.textures.size()) return -1;
    // -2 marks a texture not looked at yet, as -1 already means one found unusable.
    if (textureOf.empty()) textureOf.assign(m.textures.size(), -2);
    int& slot = textureOf[size_t(gltfTexture)];
    if (slot != -2) return slot;
    // Set before the checks below, so that each early return leaves the texture marked unusable
    // and it is not tried again.
    slot = -1;
    const int src = m.textures[size_t(gltfTexture)].source;
    if (src < 0 || size_t(src) >= m.images.size()) return -1;
    const tinygltf::Image& img = m.images[size_t(src)];
    if (img.width <= 0 || img.height <= 0 || img.image.empty() || img.bits != 8) return -1;
    ModelTexture t;
    const int sampler = m.textures[size_t(gltfTexture)].sampler;
    if (sampler >= 0 && size_t(sampler) < m.samplers.size())
      t.nearest = m.samplers[size_t(sampler)].magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST;
    t.width = img.width;
    t.height = img.height;
    t.rgba.resize(size_t(img.width) * size_t(img.height) * 4);
    const size_t n = size_t(img.width) * size_t(img.height);
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c)
        t.rgba[i * 4 + size_t(c)] =
            c < img.component ? img.image[i * size_t(img.component) + size_t(c)] : 255;
    textures.push_back(std::move(t));
    // The index counts textures that were in the list before this load, so it holds for the
    // caller's whole list.
    slot = int(textures.size() - 1);
    return slot;
  }

  // Primitives with the same texture share one part, and all untextured ones share the part for
  // -1. The reference lasts only until the next part is added, since growing the vector may move
  // its elements.
  ModelPart& partFor(int tex) {
    for (ModelPart& p : parts)
      if (p.texture == tex) return p;
    parts.emplace_back();
    parts.back().texture = tex;
    return parts.back();
  }

  // Appends one instance of a primitive to the part for its texture, with the node transforms
  // already applied to positions and normals. The order is: validate, charge the budget, append
  // vertices, append indices, then mirror into our space.
  bool primitive(const tinygltf::Primitive& prim, const glm::mat4& world,
                 const std::string& where) {
    // -1 is tinygltf's value for a mode that was not set; glTF's default is triangles.
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
      error = where + ": only triangle meshes are drawn (mode " + std::to_string(prim.mode) + ")";
      return false;
    }
    auto attr = [&](const char* name) {
      auto it = prim.attributes.find(name);
      return it == prim.attributes.end() ? -1 : it->second;
    };
    AccessorReader pos(m, attr("POSITION"));
    if (!pos.ok() || pos.components() != 3 ||
        pos.componentType() != TINYGLTF_COMPONENT_TYPE_FLOAT) {
      error = where + ": no readable POSITION data";
      return false;
    }
    AccessorReader nrm(m, attr("NORMAL")), col(m, attr("COLOR_0")), uv(m, attr("TEXCOORD_0"));
    Color base{1, 1, 1, 1};
    int tex = -1;
    if (prim.material >= 0 && size_t(prim.material) < m.materials.size()) {
      const tinygltf::PbrMetallicRoughness& pbr =
          m.materials[size_t(prim.material)].pbrMetallicRoughness;
      if (pbr.baseColorFactor.size() == 4)
        base = Color{float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]),
                     float(pbr.baseColorFactor[2]), float(pbr.baseColorFactor[3])};
      // A texture is of no use without coordinates, so it is not even converted when they cannot
      // be read.
      if (uv.ok()) tex = texture(pbr.baseColorTexture.index);
    }
    const size_t indexCount =
        prim.indices >= 0 ? AccessorReader(m, prim.indices).count() : pos.count();
    // Compared with what is left, so the sums cannot wrap: each total was checked before it grew
    // and never passes its limit. With 500000 vertices used, 24288 more still fit. The test
    // precedes any append, so an oversized count costs no memory.
    if (pos.count() > kMaxModelVertices - vertices || indexCount > kMaxModelIndices - indices) {
      error = where + ": the model draws more than " + std::to_string(kMaxModelVertices) +
              " vertices or " + std::to_string(kMaxModelIndices) +
              " indices in all (each instance of a mesh counted)";
      return false;
    }
    vertices += pos.count();
    indices += indexCount;
    ModelPart& part = partFor(tex);
    MeshData& md = part.mesh;
    // The part may hold earlier primitives, while a file's indices start at 0 for each one. With
    // 100 vertices already there, index 2 is stored as 102.
    const uint32_t first = uint32_t(md.vertices.size());
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where the plain matrix would tilt them.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(world)));
    // A negative determinant means the transform mirrors, which reverses the winding. The x
    // mirroring below reverses it again, so in that case the two cancel and no corners are
    // swapped.
    const bool flip = glm::determinant(glm::mat3(world)) < 0;
    for (size_t i = 0; i < pos.count(); ++i) {
      const Vec3 p = Vec3(world * glm::vec4(pos.get(i, 0), pos.get(i, 1), pos.get(i, 2), 1));
      // Up is the fallback when normals are missing or their count does not match the positions.
      Vec3 n(0, 1, 0);
      if (nrm.ok() && nrm.count() == pos.count() && nrm.components() == 3)
        n = normalizeSafe(nm * Vec3(nrm.get(i, 0), nrm.get(i, 1), nrm.get(i, 2)));
      MeshVertex v{p.x, p.y, p.z, n.x, n.y, n.z};
      Color c = base;
      if (col.ok() && col.count() == pos.count()) {
        c.r *= col.get(i, 0), c.g *= col.get(i, 1), c.b *= col.get(i, 2);
        if (col.components() == 4) c.a *= col.get(i, 3);
      }
      // glTF colours are linear; our vertex colours are display values.
      v.r = unitByte(std::pow(c.r, 1 / 2.2f));
      v.g = unitByte(std::pow(c.g, 1 / 2.2f));
      v.b = unitByte(std::pow(c.b, 1 / 2.2f));
      // Alpha is a coverage and not a light value, so it takes no gamma curve: 0.5 becomes 128,
      // while a linear colour of 0.5 becomes 186.
      v.a = unitByte(c.a);
      if (tex >= 0 && uv.count() == pos.count()) {
        v.u = uv.get(i, 0);
        v.v = uv.get(i, 1);
      }
      md.vertices.push_back(v);
    }
    const size_t firstIndex = md.indices.size();
    if (prim.indices >= 0) {
      AccessorReader idx(m, prim.indices);
      if (!idx.ok()) {
        error = where + ": indices out of the buffer";
        return false;
      }
      for (size_t i = 0; i < idx.count(); ++i) {
        const uint32_t k = idx.index(i);
        // Checked against this primitive's own vertices before the offset is added; otherwise a
        // bad index could land on another primitive's vertices in the same part.
        if (k >= pos.count()) {
          error = where + ": index " + std::to_string(k) + " past the " +
                  std::to_string(pos.count()) + " vertices";
          return false;
        }
        md.indices.push_back(first + k);
      }
    } else {
      for (size_t i = 0; i < pos.count(); ++i) md.indices.push_back(first + uint32_t(i));
    }
    // Drops an incomplete last triangle: 8 indices become 6. Left in, the spare ones would shift
    // the triples of every primitive added to this part later.
    md.indices.resize(firstIndex + (md.indices.size() - firstIndex) / 3 * 3);
    // glTF is right-handed; our world is its mirror image (left-handed, z forward): x is
    // mirrored, which turns the faces inside out unless the node transform mirrored them too.
    for (size_t i = first; i < md.vertices.size(); ++i) {
      // The loop starts at first because earlier primitives in this part were mirrored when they
      // were added.
      md.vertices[i].px = -md.vertices[i].px;
      md.vertices[i].nx = -md.vertices[i].nx;
    }
    if (!flip)
      for (size_t t = firstIndex; t + 2 < md.indices.size(); t += 3)
        std::swap(md.indices[t + 1], md.indices[t + 2]);
    return true;
  }

  // Draws a node's mesh and then its children, depth first. With ownSpace the node's own transform
  // is left out and parent is used as it stands; the children still apply theirs, so they keep
  // their places relative to it. With children false only this node's mesh is drawn.
  bool node(int index, const glm::mat4& parent, int depth, bool ownSpace = false,
            bool children = true) {
    if (index < 0 || size_t(index) >= m.nodes.size() || depth > 64) {
      error = "node " + std::to_string(index) + " does not exist (or the tree loops)";
      return false;
    }
    // The depth limit alone does not bound the work: nodes that each list the next one twice
    // double the visits at every level. Nodes without a mesh count too.
    if (++nodeInstances > kMaxNodeInstances) {
      error = "the node tree reaches more than " + std::to_string(kMaxNodeInstances) +
              " node instances (nodes listed under many parents)";
      return false;
    }
    const tinygltf::Node& n = m.nodes[size_t(index)];
    const glm::mat4 world = ownSpace ? parent : parent * nodeMatrix(n);
    if (n.mesh >= 0) {
      if (size_t(n.mesh) >= m.meshes.size()) {
        error = "node \"" + n.name + "\" names mesh " + std::to_string(n.mesh) +
                ", which does not exist";
        return false;
      }
      const tinygltf::Mesh& mesh = m.meshes[size_t(n.mesh)];
      for (size_t p = 0; p < mesh.primitives.size(); ++p)
        if (!primitive(mesh.primitives[p], world,
                       "mesh \"" + mesh.name + "\" primitive " + std::to_string(p)))
          return false;
    }
    if (!children) return true;
    for (int c : n.children)
      if (!node(c, world, depth + 1)) return false;
    return true;
  }
};

}  // namespace

// Appends the named node, or the default scene when nodeName is empty, to parts and textures. On
// failure after the load, textures shrinks back to its old length, but parts is emptied entirely,
// including anything it held on entry.
bool loadGltf(const std::string& path, const std::string& nodeName, bool children,
              std::vector<ModelPart>& parts, std::vector<ModelTexture>& textures,
              std::string& error) {
  tinygltf::TinyGLTF gltf;
  tinygltf::Model m;
  // Set before loading, as images are decoded during the load. The model's address goes along so
  // that loadBoundedImage can look up buffer views.
  gltf.SetImageLoader(loadBoundedImage, &m);
  std::string err, warn;
  // Just these two spellings select the binary reader; any other name, ".Glb" included, is read as
  // JSON text.
  const bool binary = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".glb") == 0 ||
                                           path.compare(path.size() - 4, 4, ".GLB") == 0);
  bool ok = false;
  try {  // tinygltf reads some lists with at(), which throws on a file that lies
    ok = binary ? gltf.LoadBinaryFromFile(&m, &err, &warn, path)
                : gltf.LoadASCIIFromFile(&m, &err, &warn, path);
  } catch (const std::exception& e) {
    err = std::string("malformed glTF (") + e.what() + ")";
    ok = false;
  }
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    error = err.empty() ? "not a glTF 2.0 file" : err;
    return false;
  }
  const size_t texturesBefore = textures.size();
  Loader L{m, parts, textures, error};
  const glm::mat4 root(1);
  bool good = true;
  if (!nodeName.empty()) {
    // When several nodes share the name, the last one in the file is used.
    int found = -1;
    for (size_t i = 0; i < m.nodes.size(); ++i)
      if (m.nodes[i].name == nodeName) found = int(i);
    if (found < 0) {
      error = "no node \"" + nodeName + "\"";
      return false;
    }
    good = L.node(found, root, 0, true, children);  // in the node's own space: its object places it
  } else if (!m.scenes.empty()) {
    // An unset or out-of-range default scene falls back to the first.
    const int s =
        m.defaultScene >= 0 && size_t(m.defaultScene) < m.scenes.size() ? m.defaultScene : 0;
    for (int n : m.scenes[size_t(s)].nodes)
      if (!(good = L.node(n, root, 0))) break;
  } else {
    error = "no scene to draw";
    good = false;
  }
  if (good && parts.empty()) {
    error = "no meshes to draw";
    good = false;
  }
  if (!good) {
    parts.clear();
    textures.resize(texturesBefore);
  }
  return good;
}

}  // namespace gz

namespace gz {

// Reads an image file into RGBA, four bytes a pixel. width, height and rgba are written only on
// success.
bool loadImageFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string& error, int maxSide) {
  // The caller can lower the limit but not raise it past kMaxImageSide.
  maxSide = std::min(maxSide, kMaxImageSide);
  std::vector<unsigned char> bytes;
  std::string err;
  if (!tinygltf::ReadWholeFile(&bytes, &err, path, nullptr) || bytes.empty()) {
    error = "cannot read " + path;
    return false;
  }
  tinygltf::Image img;
  std::string warn;
  uint32_t w = 0, h = 0;
  if (imageDimensions(bytes.data(), bytes.size(), w, h) &&
      (w > uint32_t(maxSide) || h > uint32_t(maxSide))) {
    error = path + " is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, past the " +
            std::to_string(maxSide) + " a side that is read";
    return false;
  }
  // When the header is not recognised, w and h are still 0, so the condition stops here and the
  // decoder never sees the bytes.
  if (w == 0 || h == 0 ||
      !tinygltf::LoadImageData(&img, 0, &err, &warn, 0, 0, bytes.data(), int(bytes.size()),
                               nullptr) ||
      img.bits != 8 || img.width <= 0 || img.height <= 0) {
    error = "not a PNG or JPEG image with 8-bit channels";
    return false;
  }
  width = img.width;
  height = img.height;
  const size_t n = size_t(width) * size_t(height);
  // Filled with 255 first, so an image without an alpha channel comes out opaque.
  rgba.assign(n * 4, 255);
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < std::min(img.component, 4); ++c)
      rgba[i * 4 + size_t(c)] = img.image[i * size_t(img.component) + size_t(c)];
  if (img.component < 3)  // grey: copy to green and blue
    for (size_t i = 0; i < n; ++i) rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4];
  return true;
}

}  // namespace gz
