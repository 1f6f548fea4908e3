// A damaged WAL beside a sound store file: replaying it must not crash or lose the ability to
// save. With GZ_FUZZ_SEED_DIR set, the start writes a real WAL of that store there as a seed.
#include <fstream>

#include "fuzz_support.h"
#include "prefs_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  static const std::string dir = fuzz::scratchDir() + "/store";
  static const fuzz::Base base = [] {
    std::filesystem::create_directories(dir);
    fuzz::Base b = fuzz::makeBase(fuzz::scratchDir());
    if (const char* seeds = std::getenv("GZ_FUZZ_SEED_DIR"))
      std::ofstream(std::string(seeds) + "/real.wal", std::ios::binary) << b.wal;
    return b;
  }();
  fuzz::removeStore(dir);
  const std::string path = dir + "/prefs.sqlite";
  std::ofstream(path, std::ios::binary) << base.main;
  fuzz::writeBytes(path + "-wal", data, size);
  fuzz::openUseAndReopen(path);
  return 0;
}
