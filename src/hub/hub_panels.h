// Small components of the hub's panels that only present what the hub already knows.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "shared/all_master.h"

namespace gz {

class HomeController;

/// The islands panel's calendar: every island entry with the day it next comes, placed in
/// the order they come (today first). Tiles and DayLabels follow the order of the hub's
/// island rotation.
class IslandCalendar : public Component {
 public:
  Ref<HomeController> Home;
  std::vector<Ref<RectTransform>> Tiles;
  std::vector<Ref<Text>> DayLabels;
  int Columns = 4;
  float Gap = 12;

  void OnEnable() override;

  /// Days until entry index comes again when today's entry is day, over count entries.
  static int DaysUntil(int index, int day, int count);

  GZ_REFLECT_DECLARE(IslandCalendar, Component)
};

/// Shows Notice while progress cannot be saved (another instance holds the store, it cannot be
/// written, or a save failed), so a refused bonus claim is explained, not silently dropped; and
/// once per run after a damaged store was set aside, so lost progress is not a silent zero.
/// Label (the notice's localised text) gets the text number of the reason.
class StoreNotice : public Component {
 public:
  Ref<Object> Notice;
  Ref<LocalizeText> Label;
  int BusyText = 80;        ///< another instance holds the store
  int UnsavedText = 84;     ///< the store cannot be written or a save failed
  int UnreadableText = 85;  ///< the saved progress could not be read and was set aside

  /// The app's record of what was told is made as the scene loads, the notice shown or hidden.
  void Awake() override;
  void Preload() override { Awake(); }
  void OnEnable() override;
  /// A save can fail while the notice is in view: checked every frame (two flags, no work).
  void Update() override;
  GZ_REFLECT(StoreNotice, Component, Notice, Label, BusyText, UnsavedText, UnreadableText)

 private:
  /// The text number to show now, or 0 for none.
  int reason();
  void show();
  int shown_ = -1;
};

}  // namespace gz
