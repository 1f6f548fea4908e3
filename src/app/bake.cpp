// `gazehub bake`: writes the walking meshes the shipped scenes build as they load into
// <assets>/navmesh/, each named by the hash of its input geometry, so a launch reads its mesh
// instead of building it. A scene whose geometry changed finds no file and builds (a test fails
// until the bake is run again); files no scene builds any more are removed.
#include "app/bake.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <set>

#include "app/bench.h"
#include "app/boot.h"
#include "engine/app.h"
#include "engine/nav/navmesh_build.h"
#include "engine/scene/scene_manager.h"

namespace gz {

namespace {

constexpr int kFramesPerScene = 120;  // a load and two seconds of play

struct Written {
  std::string dir;
  std::set<uint64_t> hashes;
  std::string error;
};

void writeKept(void* user, uint64_t hash, const unsigned char* bytes, int size, int polygons) {
  auto& w = *static_cast<Written*>(user);
  if (!w.error.empty() || !w.hashes.insert(hash).second) return;
  writeBakedNavMesh(w.dir, hash, bytes, size, polygons, w.error);
}

}  // namespace

int cmdBake(const std::string& assetDir) {
  AppOptions o = benchOptions("bake");
  o.assetDir = assetDir;
  // Each mesh as a build makes it, never an older file's; the process reads files again after.
  struct Fresh {
    Fresh() { setBakedNavMeshesRead(false); }
    ~Fresh() { setBakedNavMeshesRead(true); }
  } fresh;
  Written w;
  std::vector<std::string> scenes;
  {
    auto app = makeApp(o);
    w.dir = app->assetDir() + "/navmesh";
    scenes = app->scenes().sceneNames();
  }
  mkdir(w.dir.c_str(), 0755);
  for (const std::string& scene : scenes) {
    const size_t before = w.hashes.size();
    {
      auto app = makeApp(o);
      if (std::string e = app->scenes().loadNow(scene); !e.empty()) {
        std::cerr << "gazehub bake: " << scene << ": " << e << "\n";
        return 1;
      }
      for (int i = 0; i < kFramesPerScene; ++i) app->frame(1.0f / 60);
    }
    forEachKeptNavMesh(writeKept, &w);
    if (!w.error.empty()) {
      std::cerr << "gazehub bake: " << w.error << "\n";
      return 1;
    }
    if (w.hashes.size() != before)
      std::cout << "navmesh: " << scene << " (" << w.hashes.size() - before << ")\n";
  }
  // What no scene builds any more goes.
  if (DIR* d = opendir(w.dir.c_str())) {
    std::vector<std::string> stale;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      unsigned long long h = 0;
      char tail[8] = {};
      if (n.size() == 20 && std::sscanf(n.c_str(), "%16llx%4s", &h, tail) == 2 &&
          std::string(tail) == ".nav" && !w.hashes.count(uint64_t(h)))
        stale.push_back(w.dir + "/" + n);
    }
    closedir(d);
    for (const std::string& p : stale) std::remove(p.c_str());
  }
  removeBenchScratch("bake");
  std::cout << "navmesh: " << w.hashes.size() << " meshes in " << w.dir << "\n";
  return 0;
}

}  // namespace gz
