// The shipped assets folder, for tests that load the real scenes, templates and demos.
#pragma once

#include <string>

namespace gz::test {

inline std::string shippedAssets() {
  return std::string(GAZEHUB_TEST_DATA) + "/../../assets";
}

}  // namespace gz::test
