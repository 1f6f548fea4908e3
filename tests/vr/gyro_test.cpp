// Gyroscope head tracking: the reference algebra's worked examples, re-centring, detaching and
// the per-frame smoothing.
#include <cmath>

#include "framework/framework_fixture.h"
#include "vr/gyro_controller.h"

namespace gz::test {
namespace {

/// The sensor frame is right-handed with z up: a turn "to the left" about the vertical is a
/// positive turn about sensor z applied on top of the phone's pose.
Quat sensorYaw(float deg) {
  return angleAxis(deg, Vec3(0, 0, 1));
}
/// A phone held upright in landscape, facing the sensor's +y, pitched up by pitchDeg.
Quat uprightPhone(float pitchDeg) {
  return angleAxis(90 + pitchDeg, Vec3(1, 0, 0));
}
float headingDeg(const Vec3& forward) {
  return std::atan2(forward.x, forward.z) * kRad2Deg;
}
void expectQuat(const Quat& got, const Quat& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
  EXPECT_NEAR(got.w, want.w, tol);
}

class GyroTest : public FrameworkFixture {
 protected:
  GyroController& rig(float yawDeg = 0) {
    start(1);
    Object* o = world().create("Rig");
    o->setRotation(euler(0, yawDeg, 0));
    world().beginConstruct();
    GyroController* g = o->add<GyroController>();
    world().endConstruct();
    return *g;
  }
};

TEST_F(GyroTest, ConstructionValues) {
  GyroController& g = rig();
  expectQuat(g.baseIdentity, quat(std::sin(kPi / 4), 0, 0, std::cos(kPi / 4)));
  expectQuat(GyroController::ConvertRotation(quat(0.1f, 0.2f, 0.3f, 0.9f)),
             quat(0.1f, 0.2f, -0.3f, -0.9f));
  expectQuat(GyroController::GetRotFix(), identityQuat());
}

TEST_F(GyroTest, TheBaseTurnItselfGivesTheIdentityUpToSign) {
  GyroController& g = rig();
  frames(1);  // Start: attaches with the identity attitude
  g.calibration = identityQuat();
  g.cameraBase = identityQuat();
  g.RecalculateReferenceRotation();
  expectQuat(g.targetRotation(g.baseIdentity), quat(0, 0, 0, -1));
}

TEST_F(GyroTest, AfterAResetTheTargetFacesTheRigsHeadingAndFollowsATurn) {
  GyroController& g = rig(40);  // the scene set the rig facing 40° to the right
  app->input().attitude = uprightPhone(0) * sensorYaw(0);
  frames(1);
  for (float pitch : {0.0f, 20.0f, -15.0f}) {
    SCOPED_TRACE(pitch);
    // The phone faces some other way when the game re-centres.
    const Quat held = sensorYaw(-70) * uprightPhone(pitch);
    app->input().attitude = held;
    g.ResetGyro();
    const Vec3 f = g.targetRotation(held) * kForward;
    EXPECT_NEAR(headingDeg(f), 40, 1e-3) << "straight ahead is the rig's heading";
    EXPECT_NEAR(std::asin(f.y) * kRad2Deg, pitch, 1e-3) << "the pitch still follows the phone";
    const Vec3 turned = g.targetRotation(sensorYaw(30) * held) * kForward;
    EXPECT_NEAR(headingDeg(turned), 10, 1e-3) << "30° to the left of that heading";
  }
}

TEST_F(GyroTest, APhonePointingStraightUpOrDownGivesAnIdentityCalibration) {
  GyroController& g = rig();
  frames(1);
  for (const Quat& a : {identityQuat(), angleAxis(180, Vec3(1, 0, 0))}) {
    app->input().attitude = a;
    g.calibration = quat(0, 0, 0.6f, 0.8f);
    g.UpdateCalibration(true);
    expectQuat(g.calibration, identityQuat());
  }
  app->input().attitude = quat(0, 0.6f, 0, 0.8f);
  g.UpdateCalibration(false);
  expectQuat(g.calibration, quat(0, 0.6f, 0, 0.8f));
}

TEST_F(GyroTest, TheRigHalvesTheRemainingTurnEachFrame) {
  GyroController& g = rig();
  app->input().attitude = uprightPhone(0);
  frames(1);
  const Quat target = g.targetRotation(uprightPhone(0));
  g.object().setLocalRotation(euler(0, 80, 0));
  float last = angleBetween(g.object().localRotation(), target);
  for (int i = 0; i < 4; ++i) {
    frames(1);
    const float now = angleBetween(g.object().localRotation(), target);
    EXPECT_NEAR(now, last / 2, 0.05f);
    last = now;
  }
}

TEST_F(GyroTest, ADetachedRigStaysAndAttachTakesItsHeading) {
  GyroController& g = rig();
  app->input().attitude = uprightPhone(0);
  frames(5);
  g.DetachGyro();
  const Quat kept = g.object().localRotation();
  app->input().attitude = sensorYaw(50) * uprightPhone(10);
  frames(5);
  EXPECT_EQ(g.object().localRotation(), kept);
  g.object().setRotation(euler(0, -25, 0));
  g.AttachGyro();
  EXPECT_NEAR(headingDeg(g.cameraBase * kForward), -25, 1e-3);
  EXPECT_NEAR(headingDeg(g.targetRotation(app->input().attitude) * kForward), -25, 1e-3);
}

TEST_F(GyroTest, AnAutomatedLookPosesTheRig) {
  GyroController& g = rig();
  frames(1);
  app->input().lookOverride = euler(0, 30, 0);
  frames(1);
  expectQuat(g.object().rotation(), euler(0, 30, 0));
}

TEST_F(GyroTest, VrGyroCameraShowsAndLogsItsAttitude) {
  start(1);
  Text* gyroLabel = make<Text>("GyroLabel");
  Text* camLabel = make<Text>("CamLabel");
  VrGyroCamera* v = make<VrGyroCamera>("Cam", [&](VrGyroCamera& c) {
    c.gyro = gyroLabel;
    c.cam = camLabel;
  });
  app->input().attitude = quat(0, 0, 0, 1);
  frames(1);
  EXPECT_TRUE(app->input().gyroEnabled);
  EXPECT_EQ(gyroLabel->text, "Gyro: (0.0, 0.0, 0.0)");
  EXPECT_EQ(camLabel->text, "Cam: (0.0, 0.0, 0.0)");
  // (0, 0, -0, -1) is the identity; then a quarter turn about the object's own z.
  EXPECT_NEAR(v->object().eulerAnglesWorld().z, 90, 1e-3);
  frames(1);
  EXPECT_EQ(camLabel->text, "Cam: (0.0, 0.0, 90.0)");
  EXPECT_TRUE(logged(*app, "VrGyroCamera rotation"));
}

}  // namespace
}  // namespace gz::test
