// The state dump: scene name, frame, game clock, every object with its flags, world pose and
// reflected fields, every preference with its type and value, and the debug log.
#pragma once

#include <string>

namespace gz {

class App;

/// The dump of app as JSON text (pretty-printed with indent spaces, or compact when negative).
std::string dumpState(App& app, int indent = 1);

}  // namespace gz
