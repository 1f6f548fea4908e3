// The best score a game keeps in the store, under its own key.
#pragma once

#include "engine/prefs/prefs.h"

namespace gz {

/// When flush is Now the new best is durable at once; AtNextFlush leaves that to a flush the
/// caller makes soon anyway (the store also flushes at exit).
enum class BestFlush { Now, AtNextFlush };

/// Keeps the best score under key: when score beats best (an equal score does not), best takes
/// it and the store is written. True when it did.
inline bool keepBestScore(Prefs& prefs, const char* key, int& best, int score,
                          BestFlush flush = BestFlush::Now) {
  if (score <= best) return false;
  best = score;
  prefs.setInt(key, best);
  if (flush == BestFlush::Now) prefs.flush();
  return true;
}

}  // namespace gz
