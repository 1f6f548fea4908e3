/*
 * Presents hub state in two panels. On each enable the calendar turns the hub's current day into a
 * wait per entry, and that one number decides both the tile's place and its label. The notice
 * works out its reason every frame but touches the scene only when the reason changes. What was
 * already told sits in the app's shared record, not in the component.
 */
#include "hub/hub_panels.h"

#include <string>

#include "engine/app.h"
#include "hub/home_controller.h"
#include "hub/hub_util.h"
#include "shared/all_master.h"

namespace gz {

namespace {

constexpr int kTextToday = 73, kTextTomorrow = 74, kTextInDays = 75;

}  // namespace

int IslandCalendar::DaysUntil(int index, int day, int count) {
  if (count <= 0) return 0;
  // The remainder can be negative, so count is added and the remainder taken again: index 1 on day
  // 5 of 7 gives -4, then 3.
  return ((index - day) % count + count) % count;
}

void IslandCalendar::OnEnable() {
  const int count = int(Tiles.size());
  const int day = Home ? Home->GetDay() : 0;
  const int columns = Columns > 0 ? Columns : 1;
  AllMaster* master = AllMaster::master(app());
  for (int i = 0; i < count; ++i) {
    const int wait = DaysUntil(i, day, count);
    if (RectTransform* tile = Tiles[size_t(i)].get()) {
      // With 4 columns a wait of 5 lands in column 1, row 1.
      const int col = wait % columns, row = wait / columns;
      tile->anchoredPosition =
          Vec2(float(col) * (tile->sizeDelta.x + Gap), -float(row) * (tile->sizeDelta.y + Gap));
    }
    if (size_t(i) >= DayLabels.size() || !master) continue;
    Text* label = DayLabels[size_t(i)].get();
    if (!label) continue;
    const int number = wait == 0 ? kTextToday : wait == 1 ? kTextTomorrow : kTextInDays;
    std::string text = master->GetText(number);
    if (const size_t at = text.find("{n}"); at != std::string::npos)
      text.replace(at, 3, std::to_string(wait));
    label->text = std::move(text);
    label->font = master->GetFont(number);
  }
}

namespace {
// Whether this run has shown that the saved progress could not be read: it is told once.
struct StoreNoticeShared {
  bool toldUnreadable = false;
};
}  // namespace

int StoreNotice::reason() {
  const Prefs& prefs = app().prefs();
  if (!prefs.isOpen()) return prefs.heldElsewhere() ? BusyText : UnsavedText;
  if (prefs.saveFailed()) return UnsavedText;
  StoreNoticeShared& told = app().shared<StoreNoticeShared>();
  // Still shown while this notice is the one telling it.
  if (!prefs.movedAside().empty() && (!told.toldUnreadable || shown_ == UnreadableText)) {
    told.toldUnreadable = true;
    return UnreadableText;
  }
  return 0;
}

void StoreNotice::show() {
  const int number = reason();
  if (number == shown_) return;
  shown_ = number;
  if (number != 0)
    if (LocalizeText* label = Label.get()) {
      label->TextNumber = number;
      if (label->object().activeInHierarchy()) label->OnEnable();  // else it reads at showing
    }
  setShown(Notice, number != 0);
}

void StoreNotice::Awake() {
  app().shared<StoreNoticeShared>();
}

void StoreNotice::OnEnable() {
  // Differs from 0 and from the default text numbers, so show() applies the state even when there
  // is nothing to tell. It also ends an unreadable notice, which reason() repeats only while it is
  // the one shown.
  shown_ = -1;
  show();
}

void StoreNotice::Update() {
  show();
}

GZ_REFLECT_DEFINE(IslandCalendar, Home, Tiles, DayLabels, Columns, Gap)

}  // namespace gz
