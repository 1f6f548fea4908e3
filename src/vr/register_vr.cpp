/*
 * Adds the concrete components of the player view, gyro, rig and gaze code to the registry passed
 * in.
 */
#include "vr/register_vr.h"

#include "engine/core/reflect.h"
#include "vr/gaze.h"
#include "vr/gyro_controller.h"
#include "vr/plc.h"
#include "vr/rig_mount.h"

namespace gz {

void registerVrComponents(Registry& r) {
  r.add<PLC>();
  r.add<GyroController>();
  r.add<VrGyroCamera>();
  r.add<RigMount>();
  r.add<VrUiElement>();
  r.add<WenmoorUiElement>();
  r.add<GazeReticle>();
  r.add<GazePointer>();
}

}  // namespace gz
