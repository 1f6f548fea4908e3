// Side-by-side stereo with lens correction, as the renderer sees it: what the headset kit asks
// for (StereoView), and the geometry of the two eyes on a landscape screen. The renderer draws
// the main camera once per eye into a texture, then a post pass corrects the lens distortion
// r' = r (1 + k1 r^2 + k2 r^4) into the left and right half of the screen, and draws the
// divider and the kit's icons over it. No GL here, so the geometry can be tested alone.
#pragma once

#include "engine/math/math.h"

namespace gz {

class App;
class Camera;

using Mat4 = glm::mat4;

/// Gives the head's newest pose just before the eyes are drawn (motion to photon): the game
/// updated with an earlier one, and the eyes show the head as it is when they are drawn.
class EyePoseSource {
 public:
  virtual ~EyePoseSource() = default;
  /// The world rotation cam would have with the head pose sampled now; false to draw cam as
  /// the frame's update left it. Called by the renderer once per frame, on the main thread.
  virtual bool latestRotation(const Camera& cam, Quat& outRotation) = 0;
};

struct StereoView {
  bool enabled = false;         ///< draw the main camera as two eyes
  float interLens = 0.060f;     ///< m, also the eye separation
  float screenToLens = 0.042f;  ///< m
  float trayToLens = 0.035f;    ///< m, screen's lower edge to the lens centres
  /// The left eye's half field of view towards left, right, bottom and top, degrees; the right
  /// eye mirrors left and right.
  float fovLeft = 40, fovRight = 40, fovBottom = 40, fovTop = 40;
  float k1 = 0.441f, k2 = 0.156f;
  /// Physical size of the landscape screen in metres (a 5.5-inch phone).
  float screenWidth = 0.1218f, screenHeight = 0.0685f;
  bool icons = true;  ///< gear, close and the centre divider
  /// Where the eyes' newest pose comes from (the headset kit, while it lives); null: none.
  EyePoseSource* poseSource = nullptr;
  /// The app's stereo settings (the headset kit writes them).
  static StereoView& of(App& app);
};

/// One eye on a screen of w x h pixels (landscape).
struct EyeLayout {
  Vec4 viewport;    ///< x, y, width, height in pixels (origin bottom-left)
  Vec2 lensCentre;  ///< pixels
  float pxPerTan;   ///< pixels per unit of tangent angle on the screen
  Vec4 tan;         ///< undistorted view bounds as tangents: left (negative), right, bottom, top
};
EyeLayout eyeLayout(const StereoView& s, int eye, int w, int h);  ///< eye 0 left, 1 right

/// Radial distortion factor 1 + k1 r^2 + k2 r^4 for r^2 = r2.
inline float distortionFactor(const StereoView& s, float r2) {
  return 1 + s.k1 * r2 + s.k2 * r2 * r2;
}
/// The tangent direction seen through the lens at screen point px (pixels); what the post pass
/// samples there.
Vec2 seenThroughLens(const StereoView& s, const EyeLayout& e, const Vec2& px);

/// Off-axis projection of an eye (left-handed, as Camera::projectionMatrix).
Mat4 eyeProjection(const EyeLayout& e, float nearPlane, float farPlane);
/// View matrix of an eye from the head's (the camera's) view matrix.
Mat4 eyeView(const StereoView& s, int eye, const Mat4& headView);

/// Where the kit's buttons and divider sit on a w x h screen: x, y, width, height in pixels.
struct StereoIcons {
  Vec4 gear, close, divider;
};
StereoIcons stereoIcons(int w, int h);

}  // namespace gz
