// Gyroscope head tracking for the flat variant: GyroController turns the camera rig with the
// phone's attitude, relative to a reference that a reset re-centres on the phone's current
// horizontal heading. VrGyroCamera is a bare attitude-to-camera check with two debug labels.
//
// Quaternion algebra as the engine defines it: a * b rotates by b first, then by a; q * v
// rotates v. The device attitude comes in the sensor's right-handed frame.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/ui.h"

namespace gz {

class GyroController : public Component {
 public:
  Quat baseIdentity = euler(90, 0, 0);     ///< sensor frame to engine frame
  Quat baseOrientation = euler(90, 0, 0);  ///< baseOrientationRotationFix * baseIdentity
  Quat baseOrientationRotationFix = identityQuat();
  Quat calibration = identityQuat();  ///< phone's horizontal heading at the last reset
  Quat cameraBase = identityQuat();   ///< rig's horizontal heading when the gyro was attached
  bool gyroEnabled = true;
  Quat referanceRotation = identityQuat();  ///< inverse(baseOrientation) * inverse(calibration)

  void Start() override;
  void Update() override;

  void AttachGyro();
  void DetachGyro();
  /// Re-centres: the phone's current heading becomes the rig's starting heading.
  void ResetGyro();
  void ResetBaseOrientation();
  void UpdateCalibration(bool onlyHorizontal);
  void UpdateCameraBaseRotation(bool onlyHorizontal);
  void RecalculateReferenceRotation();
  /// Right-handed sensor frame to the engine's left-handed frame: (x, y, -z, -w).
  static Quat ConvertRotation(const Quat& q);
  static Quat GetRotFix();

  /// The rotation the rig moves towards for the device attitude a.
  Quat targetRotation(const Quat& a) const;

  GZ_REFLECT(GyroController, Component, baseIdentity, baseOrientation, baseOrientationRotationFix,
             calibration, cameraBase, gyroEnabled, referanceRotation, AttachGyro, DetachGyro,
             ResetGyro, ResetBaseOrientation, UpdateCalibration, UpdateCameraBaseRotation,
             RecalculateReferenceRotation)
};

class VrGyroCamera : public Component {
 public:
  Ref<Text> gyro;  ///< "Gyro: " + the attitude's Euler angles
  Ref<Text> cam;   ///< "Cam: " + the object's Euler angles before this frame's change

  void Start() override;
  void Update() override;
  GZ_REFLECT(VrGyroCamera, Component, gyro, cam)
};

/// Euler angles as the debug labels show them: "(x, y, z)" with one decimal.
std::string eulerText(const Vec3& e);

}  // namespace gz
