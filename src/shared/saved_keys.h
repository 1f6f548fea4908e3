// Every saved-preference key the app uses, in one place. The literals are what stores on
// players' phones already hold, odd spellings included, so they never change.
//
// Conventions shared by every reader and writer:
//   - a flag that something happened holds kFlag (420), not 1; the two bonus-claimed day keys
//     are the exception and hold 1;
//   - the wallet GEMS holds the shown gems plus kGemOffset; a stored 0 means "never set"
//     (shared/wallet.h reads and writes it);
//   - day keys are dateText(today) followed directly by a suffix, with no separator.
#pragma once

#include <string>

#include "engine/services/services.h"

namespace gz::saved {

inline constexpr int kFlag = 420;
inline constexpr int kGemOffset = 420;

// Plain keys.
inline constexpr char GEMS[] = "G_2_GMS";                   // int, shown gems + kGemOffset
inline constexpr char OPEN[] = "First_Open";                // int, kFlag once the hub started once
inline constexpr char FIRST_OPEN[] = "wesdfrD$43";          // string, date text of the first start
inline constexpr char RATE_STATE[] = "kjasbvd8";            // int, kFlag once rated; also a suffix
inline constexpr char VrCamState[] = "VR_CAM";              // float, split-view outer margin
inline constexpr char VrModeState[] = "VR_MODE";            // int, 0 split view, 1 one camera
inline constexpr char SOUND_SETTINGS[] = "sound_settings";  // int, 0 on, 1 off
inline constexpr char LANGUAGE[] = "language_index";        // int, 0..6
inline constexpr char VANTOR_LEVEL[] = "Vantor_Level";      // int, next level
inline constexpr char SHOOTER_MAX_KILL[] = "G_2_Max_Kill";  // int, best kill count

// Best scores; each game class names its own one HIGH_SCORE.
inline constexpr char G3_HIGH_SCORE[] = "G3_High_Score";
inline constexpr char G6_HIGH_SCORE[] = "G6_High_Score";
inline constexpr char G7_HIGH_SCORE[] = "G7_High_Score";
inline constexpr char G8_HIGH_SCORE[] = "G_8_High_Score";
inline constexpr char G10_HIGH_SCORE[] = "G_10_High_Score";

// Suffixes of day keys (date text + suffix).
inline constexpr char TODAYS_FIRST[] = "todays_first";  // int, kFlag once the hub started that day
inline constexpr char DALILY[] = "HAouijudbd";          // int, 1 once the daily bonus is claimed
inline constexpr char EXTRA[] = "HAi67fghjudbd";        // int, 1 once the extra bonus is claimed
// The rate-prompt day key reuses RATE_STATE as its suffix.

// Suffix of the island chest key, which is built from the short date instead.
inline constexpr char CHEST[] = "_chest";  // int, kFlag once that day's chest paid out

/// The date text of a day: "yyyy/MM/dd".
inline std::string dateText(const Date& d) {
  return formatDate(d);
}
/// A day key: date text followed directly by the suffix.
inline std::string dayKey(const std::string& date, const char* suffix) {
  return date + suffix;
}
/// The island chest key of a day: short date followed by CHEST.
inline std::string chestKey(const Date& d) {
  return formatShortDate(d) + CHEST;
}

}  // namespace gz::saved
