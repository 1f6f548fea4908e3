// The composition root of the engine: what turns a bare App (the context every module sees)
// into the whole engine. Only app.cpp calls it; no module includes this header, so the
// modules never depend on one another through the context.
#pragma once

namespace gz {

class App;
class Registry;

/// Registers the engine's component classes with app's registry and installs the scene
/// manager (with its end-of-frame switch point). Called once, by App's constructor.
void composeEngine(App& app);

/// Registers the engine's own component classes (colliders, cameras, UI, ...) with r.
void registerEngineComponents(Registry& r);

}  // namespace gz
