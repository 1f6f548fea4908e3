// Registers the component classes of the shared gameplay floor.
#pragma once

namespace gz {
class Registry;
void registerSharedComponents(Registry& r);
}  // namespace gz
