// Registers the Vantor path runner's component classes.
#pragma once

namespace gz {
class Registry;
void registerVantorComponents(Registry& r);
}  // namespace gz
