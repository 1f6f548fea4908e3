// Registers the hub's component classes.
#pragma once

namespace gz {
class Registry;
void registerHubComponents(Registry& r);
}  // namespace gz
