// Registers the bee game's component classes.
#pragma once

namespace gz {
class Registry;
void registerBeeComponents(Registry& r);
}  // namespace gz
