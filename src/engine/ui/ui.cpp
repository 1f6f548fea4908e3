/*
 * Describes the interface components' fields for reflection and carries out their state changes.
 * Button and Toggle taps enter through OnTap, which checks interactable and the enabled state
 * first. Toggle::OnTap goes through setIsOn, which updates the check mark, then the group, then
 * the listeners. Slider::setNormalizedValue goes through setValue, so clamping, rounding and
 * notification live in one place. An enabled Canvas stays in the app's UiScene list until it is
 * disabled.
 */
#include "engine/ui/ui.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/ui/ui_walk.h"

namespace gz {

void RectTransform::reflect(ClassBuilder<RectTransform>& c) {
  // screenRect is left out because the layout pass computes it.
  c.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
}

void Canvas::OnEnable() {
  // The list is reached through the app, so a world without one is skipped. The search keeps a
  // repeated enable from listing the canvas twice.
  if (world().hasApp()) {
    auto& list = UiScene::of(app()).canvases;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  }
}
void Canvas::OnDisable() {
  if (world().hasApp()) {
    auto& list = UiScene::of(app()).canvases;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void Canvas::reflect(ClassBuilder<Canvas>& c) {
  // Name lists here and below follow the order of their enumerators, so a new enumerator needs its
  // name at the same position.
  c.field("renderMode", &Canvas::renderMode, {"ScreenSpaceOverlay", "WorldSpace"})
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("referenceResolution", &Canvas::referenceResolution);
}

void Graphic::reflect(ClassBuilder<Graphic>& c) {
  c.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

void Image::reflect(ClassBuilder<Image>& c) {
  c.field("sprite", &Image::sprite)
      // "type" names the component class in scene files, so the image type goes by another name.
      .field("imageType", &Image::type, {"Simple", "Sliced", "Filled"})
      .field("fillMethod", &Image::fillMethod, {"Horizontal", "Vertical", "Radial360"})
      .field("fillAmount", &Image::fillAmount)
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillClockwise", &Image::fillClockwise)
      .field("cornerRadius", &Image::cornerRadius);
}

void Text::reflect(ClassBuilder<Text>& c) {
  c.field("text", &Text::text)
      .field("font", &Text::font)
      .field("fontSize", &Text::fontSize)
      .field("fontStyle", &Text::fontStyle, {"Normal", "Bold", "Italic", "BoldAndItalic"})
      .field("alignment", &Text::alignment,
             {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight"})
      .field("rich", &Text::rich)
      .field("bestFit", &Text::bestFit)
      .field("resizeTextMinSize", &Text::resizeTextMinSize)
      .field("resizeTextMaxSize", &Text::resizeTextMaxSize)
      .field("lineSpacing", &Text::lineSpacing)
      .field("horizontalOverflow", &Text::horizontalOverflow, {"Wrap", "Overflow"});
}

bool Button::OnTap() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.invoke();
  return true;
}

void Button::reflect(ClassBuilder<Button>& c) {
  c.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

void Toggle::Awake() {
  // Brings the check mark in line with the starting isOn without running onValueChanged.
  if (Object* g = graphic.get()) g->setActive(isOn);
}

void Toggle::setIsOn(bool on, bool silently) {
  if (on == isOn) return;
  // isOn changes before the group and listeners are told, so they read the new state. With A on in
  // a group, switching B on sets B, turns A off and runs A's event, then runs B's. silently holds
  // back only this toggle's own event.
  isOn = on;
  if (Object* g = graphic.get()) g->setActive(on);
  if (on)
    if (ToggleGroup* grp = group.get()) grp->notifyOn(*this);
  if (!silently) onValueChanged.invoke(Arg::ofBool(on));
}

bool Toggle::OnTap() {
  if (!interactable || !isActiveAndEnabled()) return false;
  ToggleGroup* grp = group.get();
  // In a group that does not allow switching off, tapping the one that is on keeps it on.
  if (isOn && grp && !grp->allowSwitchOff) return true;
  setIsOn(!isOn);
  return true;
}

void Toggle::reflect(ClassBuilder<Toggle>& c) {
  c.field("interactable", &Toggle::interactable)
      .field("isOn", &Toggle::isOn)
      .field("group", &Toggle::group)
      .field("graphic", &Toggle::graphic)
      .field("onValueChanged", &Toggle::onValueChanged);
}

void ToggleGroup::notifyOn(Toggle& on) {
  // Toggles of a group are found among the group object's descendants and siblings' subtrees.
  std::vector<Toggle*> all;
  // Without a parent, the search covers only the group object's own subtree. The scope can hold
  // toggles of other groups, hence the group comparison below.
  Object* scope = object().parent() ? object().parent() : &object();
  scope->getAllInChildren(all, true);
  // Passing false cannot lead back here, since setIsOn calls notifyOn only when turning on.
  for (Toggle* t : all)
    if (t != &on && t->group.get() == this && t->isOn) t->setIsOn(false);
}

void ToggleGroup::reflect(ClassBuilder<ToggleGroup>& c) {
  c.field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

void Slider::setValue(float v) {
  v = clamp(v, minValue, maxValue);
  // Adds a half and truncates: 2.4 gives 2, 2.5 gives 3.
  if (wholeNumbers) v = float(int(v + 0.5f));
  // Compared after rounding, so moves within one whole step run no event.
  if (v == value) return;
  value = v;
  onValueChanged.invoke(Arg::ofFloat(v));
}

float Slider::normalizedValue() const {
  const float range = maxValue - minValue;
  // Equal limits give 0 instead of dividing by zero; 15 in a range of 10 to 20 gives 0.5.
  return range != 0 ? clamp01((value - minValue) / range) : 0.0f;
}

void Slider::setNormalizedValue(float t) {
  // With limits 0 and 10, t = 0.25 asks for 2.5, which wholeNumbers turns into 3.
  setValue(minValue + (maxValue - minValue) * clamp01(t));
}

void Slider::reflect(ClassBuilder<Slider>& c) {
  c.field("interactable", &Slider::interactable)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("value", &Slider::value)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("onValueChanged", &Slider::onValueChanged)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect);
}

void HorizontalLayoutGroup::reflect(ClassBuilder<HorizontalLayoutGroup>& c) {
  // layoutVersion is left out: it is a running count, not a setting.
  c.field("spacing", &HorizontalLayoutGroup::spacing)
      .field("padding", &HorizontalLayoutGroup::padding)
      .field("childControlWidth", &HorizontalLayoutGroup::childControlWidth)
      .field("childForceExpandWidth", &HorizontalLayoutGroup::childForceExpandWidth)
      .field("childControlHeight", &HorizontalLayoutGroup::childControlHeight)
      .field("childForceExpandHeight", &HorizontalLayoutGroup::childForceExpandHeight)
      .field("childAlignment", &HorizontalLayoutGroup::childAlignment,
             {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight"})
      .field("childScaleWidth", &HorizontalLayoutGroup::childScaleWidth);
}

void registerUiComponents(Registry& r) {
  // Graphic is registered as abstract, ahead of Image and Text, which name it as their base.
  r.add<RectTransform, Component>("RectTransform");
  r.add<Canvas, Component>("Canvas");
  r.addAbstract<Graphic, Component>("Graphic");
  r.add<Image, Graphic>("Image");
  r.add<Text, Graphic>("Text");
  r.add<Button, Component>("Button");
  r.add<ToggleGroup, Component>("ToggleGroup");
  r.add<Toggle, Component>("Toggle");
  r.add<Slider, Component>("Slider");
  r.add<HorizontalLayoutGroup, Component>("HorizontalLayoutGroup");
}

}  // namespace gz
