// A viewer's payload (or a URL carrying it) and the same bytes as a profile file. A payload
// that imports must survive the trips through the store's JSON and back to a payload unchanged.
#include <string>

#include "engine/xr/profile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  HeadsetProfile p, back;
  std::string error;
  if (profileFromPayload(text, p, error)) {
    if (!profileFromJson(profileToJson(p), back, error) || !(back == p)) abort();
    if (!profileFromPayload(profileToPayload(p), back, error) || !(back == p)) abort();
  } else if (error.empty()) {
    abort();  // a refusal must say why
  }
  if (!profileFromJson(text, p, error) && error.empty()) abort();
  return 0;
}
