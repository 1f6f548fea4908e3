// Writes the store targets' seeds into the folder given: base.sqlite, a real store, and
// base.wal, a WAL of later commits made on it. Run it again after a change of the store's
// schema: build-asan/fuzz/make_prefs_seeds fuzz/seeds/prefs
#include <cstdio>
#include <fstream>

#include "prefs_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_prefs_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string work = dir + "/.work";
  std::filesystem::create_directories(work);
  const gz::fuzz::Base b = gz::fuzz::makeBase(work);
  std::filesystem::remove_all(work);
  std::ofstream(dir + "/base.sqlite", std::ios::binary) << b.main;
  std::ofstream(dir + "/base.wal", std::ios::binary) << b.wal;
  return 0;
}
