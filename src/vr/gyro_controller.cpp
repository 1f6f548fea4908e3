/*
 * Turns an object with the phone's attitude sensor. Start enables the sensor and attaches, which
 * stores the phone's and the rig's headings; Update then only combines these stored values with
 * the current attitude. A change to baseOrientation or calibration takes effect only after
 * RecalculateReferenceRotation. The second component skips calibration and applies the converted
 * attitude directly.
 */
#include "vr/gyro_controller.h"

#include <cmath>
#include <cstdio>

#include "engine/app.h"
#include "engine/input/attitude.h"

namespace gz {

void GyroController::Start() {
  app().input().gyroEnabled = true;
  setEnabled(true);
  AttachGyro();
}

void GyroController::Update() {
  if (!gyroEnabled) return;
  // An automated look (tests, demos) poses the head directly, as a person turning would.
  if (const auto& look = app().input().lookOverride) {
    object().setRotation(*look);
    return;
  }
  // Each frame covers half of the remaining turn, which smooths sensor jitter: 40 degrees off
  // becomes about 20, then about 10.
  object().setLocalRotation(
      lerp(object().localRotation(), targetRotation(app().input().attitude), 0.5f));
}

Quat GyroController::targetRotation(const Quat& a) const {
  // The conversion applies to the product, not to the attitude alone.
  return cameraBase * (ConvertRotation(referanceRotation * a) * GetRotFix());
}

// The order matters: calibration reads baseOrientationRotationFix, and the reference needs both
// baseOrientation and calibration.
void GyroController::AttachGyro() {
  gyroEnabled = true;
  ResetBaseOrientation();
  UpdateCalibration(true);
  UpdateCameraBaseRotation(true);
  RecalculateReferenceRotation();
}

void GyroController::DetachGyro() {
  gyroEnabled = false;
}

// cameraBase keeps the heading captured on attach.
void GyroController::ResetGyro() {
  UpdateCalibration(true);
  RecalculateReferenceRotation();
}

void GyroController::ResetBaseOrientation() {
  baseOrientationRotationFix = GetRotFix();
  baseOrientation = baseOrientationRotationFix * baseIdentity;
}

void GyroController::UpdateCalibration(bool onlyHorizontal) {
  const Quat a = app().input().attitude;
  if (!onlyHorizontal) {
    calibration = a;
    return;
  }
  Vec3 f = a * Vec3(0, 0, -1);  // where the back of the phone points, sensor frame
  f.z = 0;
  // An identity attitude leaves f at (0, 0, 0), which gives no heading to turn to, so calibration
  // falls back to identity. Turned 90 degrees about x, f is (0, 1, 0), the start vector itself,
  // and calibration is again identity.
  calibration = approxEqual(f, Vec3(0))
                    ? identityQuat()
                    : fromToRotation(baseOrientationRotationFix * Vec3(0, 1, 0), f);
}

void GyroController::UpdateCameraBaseRotation(bool onlyHorizontal) {
  if (!onlyHorizontal) {
    cameraBase = object().rotation();
    return;
  }
  Vec3 f = object().forward();
  f.y = 0;
  cameraBase = approxEqual(f, Vec3(0)) ? identityQuat() : fromToRotation(kForward, f);
}

void GyroController::RecalculateReferenceRotation() {
  // Applied after the attitude: it first takes out the calibrated heading, then the base
  // orientation.
  referanceRotation = inverse(baseOrientation) * inverse(calibration);
}

Quat GyroController::ConvertRotation(const Quat& q) {
  return mirrorHandedness(q);
}

Quat GyroController::GetRotFix() {
  return identityQuat();
}

std::string eulerText(const Vec3& e) {
  // Values that round to zero print as 0.0, never -0.0.
  auto tidy = [](float v) { return std::fabs(v) < 0.05f ? 0.0 : double(v); };
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", tidy(e.x), tidy(e.y), tidy(e.z));
  return buf;
}

void VrGyroCamera::Start() {
  app().input().gyroEnabled = true;
}

void VrGyroCamera::Update() {
  const Quat a = app().input().attitude;
  if (Text* t = gyro.get()) t->text = "Gyro: " + eulerText(eulerAngles(a));
  if (Text* t = cam.get()) t->text = "Cam: " + eulerText(object().eulerAnglesWorld());
  object().setRotation(mirrorHandedness(a));
  object().rotate(Vec3(0, 0, 90));
  const Quat r = object().rotation();
  char buf[96];
  std::snprintf(buf, sizeof buf, "VrGyroCamera rotation (%.4f, %.4f, %.4f, %.4f)", double(r.x),
                double(r.y), double(r.z), double(r.w));
  app().log().info(buf);
}

}  // namespace gz
