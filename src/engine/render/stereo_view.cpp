/*
 * Turns a headset's dimensions in metres and degrees into pixel rectangles, lens centres and
 * matrices for each eye. eyeLayout comes first, since its result feeds both eyeProjection and
 * seenThroughLens.
 */
#include "engine/render/stereo_view.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/app.h"

namespace gz {

StereoView& StereoView::of(App& app) {
  return app.shared<StereoView>();
}

EyeLayout eyeLayout(const StereoView& s, int eye, int w, int h) {
  EyeLayout e;
  const float half = float(w) * 0.5f;
  e.viewport = Vec4(eye == 0 ? 0 : half, 0, half, float(h));
  const float pxPerM = float(w) / s.screenWidth;
  // Each lens lies half of interLens from the middle. With the defaults on a 1218 px wide screen,
  // pxPerM is 10000, so the centres are at x = 309 and 909.
  const float side = eye == 0 ? -1.0f : 1.0f;
  e.lensCentre = Vec2(half + side * s.interLens * 0.5f * pxPerM, s.trayToLens * pxPerM);
  // A screen that is not 16:9 keeps square pixels: the height follows the width's scale.
  e.lensCentre.y = std::min(e.lensCentre.y, float(h) * 0.5f);
  e.pxPerTan = s.screenToLens * pxPerM;
  const float outer = std::tan(s.fovLeft * kDeg2Rad), inner = std::tan(s.fovRight * kDeg2Rad);
  // The outer angle bounds the left side for eye 0 and the right side for eye 1.
  e.tan = Vec4(eye == 0 ? -outer : -inner, eye == 0 ? inner : outer,
               -std::tan(s.fovBottom * kDeg2Rad), std::tan(s.fovTop * kDeg2Rad));
  return e;
}

Vec2 seenThroughLens(const StereoView& s, const EyeLayout& e, const Vec2& px) {
  // With pxPerTan 420, a point 420 px from the lens centre has t of length 1 and shows tangent
  // 1.597.
  const Vec2 t = (px - e.lensCentre) / e.pxPerTan;
  return t * distortionFactor(s, glm::dot(t, t));
}

Mat4 eyeProjection(const EyeLayout& e, float n, float f) {
  // Frustum bounds are measured on the near plane, hence tangent times n.
  return glm::frustumLH_NO(e.tan.x * n, e.tan.y * n, e.tan.z * n, e.tan.w * n, n, f);
}

Mat4 eyeView(const StereoView& s, int eye, const Mat4& headView) {
  // The left eye sits half the lens distance to the head's left: the world shifts right.
  const float shift = (eye == 0 ? 0.5f : -0.5f) * s.interLens;
  return glm::translate(Mat4(1), Vec3(shift, 0, 0)) * headView;
}

StereoIcons stereoIcons(int w, int h) {
  const float unit = std::max(1.0f, float(std::min(w, h)) / 360.0f);
  const float icon = 22 * unit, margin = 8 * unit;
  StereoIcons i;
  i.gear = Vec4(float(w) * 0.5f - icon * 0.5f, margin, icon, icon);
  i.close = Vec4(margin, float(h) - margin - icon, icon, icon);
  i.divider =
      Vec4(float(w) * 0.5f - unit, margin * 2 + icon, 2 * unit, float(h) - (margin * 2 + icon));
  return i;
}

}  // namespace gz
