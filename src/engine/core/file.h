// Whole-file reads for the loaders (scenes, sounds, animation clips, headset profiles, demos, input
// scripts).
#pragma once

#include <string>

namespace gz {

/// Reads the file at path into out, bytes as they are; false when it cannot be opened.
bool readFile(const std::string& path, std::string& out);

}  // namespace gz
