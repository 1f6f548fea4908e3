// Where a text block (or a row of children) sits in its box: shared by interface text,
// layout groups and 3D text.
#pragma once

namespace gz {

/// Where a text block sits relative to its object or rectangle.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

}  // namespace gz
