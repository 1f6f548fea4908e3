// Registers every gameplay component class (hub, framework, VR, games, island, diagnostics).
#pragma once

namespace gz {
class Registry;
void registerGameComponents(Registry& r);
}  // namespace gz
