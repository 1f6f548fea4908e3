// A damaged WAL beside a sound store file: replaying it must not crash or lose the ability to
// save. The store is the shipped fuzz/seeds/prefs/base.sqlite, and the seed WAL base.wal holds
// later commits made on it (both written by make_prefs_seeds).
#include "fuzz_support.h"
#include "prefs_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  static const std::string dir = fuzz::scratchDir() + "/store";
  static const std::string base = [] {
    std::filesystem::create_directories(dir);
    std::string b = fuzz::readBytes(std::string(GZ_FUZZ_SEEDS) + "/prefs/base.sqlite");
    if (b.empty()) abort();
    return b;
  }();
  fuzz::removeStore(dir);
  const std::string path = dir + "/prefs.sqlite";
  std::ofstream(path, std::ios::binary) << base;
  fuzz::writeBytes(path + "-wal", data, size);
  fuzz::openUseAndReopen(path);
  return 0;
}
