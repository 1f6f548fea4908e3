/*
 * Forwards a sound request by operation name to the source's components.
 */
#include "games/vantor/vantor_sound.h"

#include "engine/core/object.h"

namespace gz::vantor {

namespace {
// The first component that has the operation gets the call and the search ends, so a second audio
// component on the object stays silent.
void callOp(Object* source, const char* op, const Arg& arg) {
  if (!source) return;
  for (auto& comp : source->components())
    if (const OpInfo* o = comp->classInfo().op(op)) {
      o->call(*comp, arg);
      return;
    }
}
}  // namespace

void playSound(Object* source) {
  callOp(source, "Play", Arg::none());
}
void stopSound(Object* source) {
  callOp(source, "Stop", Arg::none());
}
void playOneShot(Object* source, const std::string& clip) {
  callOp(source, "PlayOneShot", Arg::ofString(clip));
}

}  // namespace gz::vantor
