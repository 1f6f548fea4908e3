// Shared pieces of the fuzz targets: a private scratch directory and an App that loads from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/app.h"

namespace gz::fuzz {

/// A directory of this process, made on first use and kept until exit.
const std::string& scratchDir();

/// Writes bytes to path, replacing it.
void writeBytes(const std::string& path, const uint8_t* data, size_t size);

/// An asset directory under the scratch directory whose templates/ holds the shipped templates
/// (linked) and whose scenes/ is empty, for targets that write a scene or template of their own.
const std::string& fuzzAssetDir();

/// A headless App on fuzzAssetDir() with an in-memory store and no files of its own.
std::unique_ptr<App> makeFuzzApp();

}  // namespace gz::fuzz
