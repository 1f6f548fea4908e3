#pragma once

namespace gz {
class Registry;
/// Registers the game framework classes (game master, level reporting, the test scene's
/// controller). Needs the VR classes registered first.
void registerFrameworkComponents(Registry& r);
}  // namespace gz
