// User-interface components: canvas, rectangles with anchors, images with fill amount, text,
// buttons, toggles (with groups), sliders and the horizontal layout group. These hold the
// state gameplay reads and writes; layout, drawing and hit testing live in the UI system.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/input/tap.h"
#include "engine/math/math.h"
#include "engine/ui/text_anchor.h"

namespace gz {

/// A screen rectangle in pixels, origin bottom-left.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

/// Places an object's rectangle inside its parent's: anchors are fractions of the parent
/// rectangle, the pivot is a fraction of this one, sizeDelta is added to the anchored size.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  /// The rectangle on screen from the last layout pass (pixels, bottom-left origin).
  Rect screenRect;
  static void reflect(ClassBuilder<RectTransform>& c);
};

/// Root of a user interface drawn over the cameras (or in the world).
/// Overlay: laid out in referenceResolution units, scaled so its width fills the screen.
/// World: its own RectTransform is the panel, in the object's local units (x right, y up).
/// Inside a canvas the object's RectTransform places it (anchoredPosition, not the object's
/// position); the object's x/y scale scales it about its pivot; drawing follows the hierarchy.
class Canvas : public Component {
 public:
  enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  /// Layout units: the canvas is laid out at this size and scaled to the screen (match width).
  Vec2 referenceResolution{720, 1280};
  void OnEnable() override;
  void OnDisable() override;
  static void reflect(ClassBuilder<Canvas>& c);
};

/// Something drawn in a rectangle with a colour.
class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  static void reflect(ClassBuilder<Graphic>& c);
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  std::string sprite;  ///< asset name; empty draws a flat rectangle (rounded by cornerRadius)
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;  ///< 0..1, used by Filled
  /// Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  /// Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;  ///< Radial360 direction
  float cornerRadius = 0;     ///< layout units
  static void reflect(ClassBuilder<Image>& c);
};

/// Text in a rectangle. rich enables <b>, <i>, <color=#rrggbb> and <size=n> tags.
class Text : public Graphic {
 public:
  /// Where the text sits in its rectangle; the same nine places as 3D text's anchor.
  using Align = TextAnchor;
  enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
  enum class Overflow { Wrap, Overflow };
  std::string text;
  std::string font;   ///< font name ("DejaVuSans", "WenQuanYiMicroHei"); empty: the default
  int fontSize = 28;  ///< layout units
  FontStyle fontStyle = FontStyle::Normal;
  Align alignment = Align::MiddleCenter;
  bool rich = false;
  /// Shrinks (or grows) the size between resizeTextMinSize and resizeTextMaxSize to fit the rect.
  bool bestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  float lineSpacing = 1;
  Overflow horizontalOverflow = Overflow::Wrap;
  static void reflect(ClassBuilder<Text>& c);
};

/// A control that runs onClick when tapped.
class Button : public Component, public Tappable {
 public:
  bool interactable = true;
  Event onClick;
  bool OnTap() override;
  static void reflect(ClassBuilder<Button>& c);
};

class ToggleGroup;

/// An on/off control; in a group, turning one on turns the others off.
class Toggle : public Component, public Tappable {
 public:
  bool interactable = true;
  bool isOn = true;
  Ref<ToggleGroup> group;
  Ref<Object> graphic;   ///< shown while on (the check mark)
  Event onValueChanged;  ///< dynamic argument: the new state
  /// Sets the state; runs onValueChanged when it changes, unless silently.
  void setIsOn(bool on, bool silently = false);
  bool OnTap() override;
  void Awake() override;
  static void reflect(ClassBuilder<Toggle>& c);
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  /// Turns every other toggle of the group off (called by a toggle that turns on).
  void notifyOn(Toggle& on);
  static void reflect(ClassBuilder<ToggleGroup>& c);
};

class Slider : public Component, public Tappable {
 public:
  bool interactable = true;
  float minValue = 0, maxValue = 1, value = 0;
  bool wholeNumbers = false;
  Event onValueChanged;  ///< dynamic argument: the new value
  /// Parts moved by the value: the fill's right anchor and the handle's anchors follow it.
  Ref<Object> fillRect;
  Ref<Object> handleRect;
  void setValue(float v);
  /// The value as a fraction of the range, 0..1.
  float normalizedValue() const;
  void setNormalizedValue(float t);
  bool OnTap() override { return interactable && isActiveAndEnabled(); }
  static void reflect(ClassBuilder<Slider>& c);
};

/// Lays its children out in a row.
class HorizontalLayoutGroup : public Component {
 public:
  float spacing = 0;
  Vec4 padding{0, 0, 0, 0};  ///< left, right, top, bottom
  bool childControlWidth = false;
  bool childForceExpandWidth = true;
  bool childControlHeight = false;
  bool childForceExpandHeight = true;
  /// Where the children sit in the row (and in their slots when widths are expanded).
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  /// Children's widths count with their x scale (switched off and on to force a layout).
  bool childScaleWidth = false;
  /// Layout passes run so far (a changed option forces one).
  int layoutVersion = 0;
  void setChildScaleWidth(bool on) {
    if (on != childScaleWidth) ++layoutVersion;
    childScaleWidth = on;
  }
  static void reflect(ClassBuilder<HorizontalLayoutGroup>& c);
};

/// The app-wide UI state: the currently selected control.
struct UiState {
  Ref<Object> selected;
};

void registerUiComponents(Registry& r);

}  // namespace gz
