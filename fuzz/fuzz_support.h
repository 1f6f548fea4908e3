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

/// The App of this process for targets that load what the input describes: made once, since
/// making one (the class registry, the engine's modules, the store) is the same for every input
/// and would be most of a small input's work. Call resetFuzzApp() after each input.
App& fuzzApp();

/// Puts the app back as a new one starts, keeping only what no input can change (the registry,
/// the modules, the parsed shipped templates, the caches of the process): every object goes
/// (kept ones too) with the class-wide state, pending loads, the store's values, the clocks,
/// input, events and the random source. Aborts when an object outlives it, so no input can
/// leave state for the next.
void resetFuzzApp(App& app);

}  // namespace gz::fuzz
