// Which variant of the scene runs and whether sound is on, for the Vantor components.
#pragma once

namespace gz {
class App;
}

namespace gz::vantor {

/// True in the flat variant (the persistent master's SDK is 1).
bool flatVariant(App& app);
/// True when the sound setting is on ("sound_settings" reads 0).
bool soundOn(App& app);

}  // namespace gz::vantor
