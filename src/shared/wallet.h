// The gem wallet as the store keeps it. Every scene reads and writes the one key GEMS, which
// holds the shown gems plus kOffset; a stored 0 means the wallet was never set, and such a
// wallet holds no gems (not minus the offset).
#pragma once

#include "engine/core/saturate.h"
#include "engine/prefs/prefs.h"
#include "shared/saved_keys.h"

namespace gz {

struct Wallet {
  static constexpr int kOffset = saved::kGemOffset;
  /// The stored form of a wallet with no gems.
  static constexpr int kEmpty = kOffset;

  /// The shown gems of a stored value (saturating at the int range).
  static int shown(int stored) { return subSaturated(stored, kOffset); }
  /// The stored value; a wallet never set reads kEmpty, and the store is left as it is.
  static int read(Prefs& prefs) {
    const int stored = prefs.getInt(saved::GEMS);
    return stored == 0 ? kEmpty : stored;
  }
  /// read(), and a wallet never set is written (and flushed) as kEmpty.
  static int open(Prefs& prefs) {
    const int stored = prefs.getInt(saved::GEMS);
    if (stored != 0) return stored;
    save(prefs, kEmpty);
    return kEmpty;
  }
  /// Writes the stored value and makes it durable.
  static void save(Prefs& prefs, int stored) {
    prefs.setInt(saved::GEMS, stored);
    prefs.flush();
  }
};

}  // namespace gz
