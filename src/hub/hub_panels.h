// Small components of the hub's panels that only present what the hub already knows.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"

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

/// Shows Notice while progress cannot be saved (another instance holds the store, it is
/// read-only, or a save failed), so a refused bonus claim is explained, not silently dropped.
class StoreNotice : public Component {
 public:
  Ref<Object> Notice;
  void OnEnable() override;
  GZ_REFLECT(StoreNotice, Component, Notice)
};

}  // namespace gz
