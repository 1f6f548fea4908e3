// `gazehub bake [--assets DIR]`: the walking meshes of the shipped scenes, built once and kept
// as files next to the scenes.
#pragma once

#include <string>

namespace gz {

/// Bakes the walking meshes of every scene under assetDir (empty: the shipped assets); the exit
/// code.
int cmdBake(const std::string& assetDir);

}  // namespace gz
