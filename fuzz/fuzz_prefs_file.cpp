// A damaged store file: whatever the bytes, opening reports and recovers, and a flushed write
// survives reopening. Seeds: fuzz/seeds/prefs/base.sqlite, a real store (make_prefs_seeds).
#include "fuzz_support.h"
#include "prefs_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  static const std::string dir = [] {
    const std::string d = fuzz::scratchDir() + "/store";
    std::filesystem::create_directories(d);
    return d;
  }();
  fuzz::removeStore(dir);
  fuzz::writeBytes(dir + "/prefs.sqlite", data, size);
  fuzz::openUseAndReopen(dir + "/prefs.sqlite");
  return 0;
}
