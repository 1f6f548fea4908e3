// Sounds of the Vantor scene, played through whatever component the scene put on a sound
// object: its "Play", "Stop" and "PlayOneShot" (clip name) operations are called by name, so the
// game does not depend on the audio module's classes. A missing object or operation is silent.
#pragma once

#include <string>

namespace gz {
class Object;
}

namespace gz::vantor {

void playSound(Object* source);
void stopSound(Object* source);
void playOneShot(Object* source, const std::string& clip);

}  // namespace gz::vantor
