// The shipped assets folder, for tests that load the real scenes, templates and demos.
#pragma once

#include <string>

#include "engine/math/math.h"

namespace gz::test {

inline std::string shippedAssets() {
  return std::string(GAZEHUB_TEST_DATA) + "/../../assets";
}

/// The gyroscope attitude of a phone held upright, as a player holds it (the sensor frame's
/// quarter turn about x).
inline const Quat kUpright = quat(0.70710678f, 0, 0, 0.70710678f);

}  // namespace gz::test
