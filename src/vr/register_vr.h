#pragma once

namespace gz {
class Registry;
/// Registers the VR presentation classes (player camera base, gyro rig, gaze controls).
void registerVrComponents(Registry& r);
}  // namespace gz
