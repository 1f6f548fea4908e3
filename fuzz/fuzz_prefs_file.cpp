// A damaged store file: whatever the bytes, opening reports and recovers, and a flushed write
// survives reopening. With GZ_FUZZ_SEED_DIR set, the start writes a real store there as a seed.
#include <fstream>

#include "fuzz_support.h"
#include "prefs_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  static const std::string dir = [] {
    const std::string d = fuzz::scratchDir() + "/store";
    std::filesystem::create_directories(d);
    if (const char* seeds = std::getenv("GZ_FUZZ_SEED_DIR"))
      std::ofstream(std::string(seeds) + "/real.sqlite", std::ios::binary)
          << fuzz::makeBase(fuzz::scratchDir()).main;
    return d;
  }();
  fuzz::removeStore(dir);
  fuzz::writeBytes(dir + "/prefs.sqlite", data, size);
  fuzz::openUseAndReopen(dir + "/prefs.sqlite");
  return 0;
}
