#include "vr/register_vr.h"

#include "engine/core/reflect.h"
#include "vr/gaze.h"
#include "vr/gyro_controller.h"
#include "vr/plc.h"
#include "vr/rig_mount.h"

namespace gz {

void registerVrComponents(Registry& r) {
  r.add<PLC, Component>("PLC");
  r.add<GyroController, Component>("GyroController");
  r.add<VrGyroCamera, Component>("VrGyroCamera");
  r.add<RigMount, Component>("RigMount");
  r.add<VrUiElement, Component>("VrUiElement");
  r.add<WenmoorUiElement, Component>("WenmoorUiElement");
  r.add<GazeReticle, Component>("GazeReticle");
  r.add<GazePointer, Component>("GazePointer");
}

}  // namespace gz
