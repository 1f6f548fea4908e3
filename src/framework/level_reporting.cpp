/*
 * Logs a level start under the slot's name and a single level end under the object's name.
 */
#include "framework/level_reporting.h"

#include "engine/app.h"

namespace gz {

// The order must match the enum, since gamesName uses the enum value as the index: 1 gives
// "Kelmit".
std::vector<std::string> EnumNames<Games>::names() {
  return {"Vantor", "Kelmit", "Tavelo", "Mirelle", "Pondra", "Hestrel",
          "Olvane", "Bristo", "Lumeth", "Gandry",  "Wenmoor"};
}

std::string gamesName(Games g) {
  static const std::vector<std::string> kNames = EnumNames<Games>::names();
  const int i = int(g);
  return i >= 0 && size_t(i) < kNames.size() ? kNames[size_t(i)] : std::string();
}

void FirebaseLevelReporting::Start() {
  app().analytics().logEvent(analytics::kLevelStart, analytics::kLevelName, gamesName(gg));
}

void FirebaseLevelReporting::OnDestroy() {
  // Keeps a repeated OnDestroy from logging a second end.
  if (ended_) return;
  ended_ = true;
  app().analytics().logEvent(analytics::kLevelEnd, analytics::kLevelName, name());
}

}  // namespace gz
