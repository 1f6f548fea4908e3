// The per-app preference store: int32, float32 and string values by key.
// Absent keys read 0 / 0.0 / "". A write is visible to every later read at once; writes become
// durable at flush() and at close (normal exit). Backed by SQLite in WAL mode; a crash loses
// only what was written since the last flush, and never corrupts the file.
// A key holds one type at a time: writing another type replaces it, and reading it as another
// type gives that type's absent value. Main-thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gz {

class Log;

class Prefs {
 public:
  enum class Type { Int, Float, String };
  struct Entry {
    std::string key;
    Type type;
    int32_t i = 0;
    float f = 0;
    std::string s;
  };

  Prefs();
  ~Prefs();  // flushes and closes
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  /// Opens (creating) the store at path. A file that is not a store, or is damaged, is moved
  /// aside to "<path>.corrupt-<n>" and reported through log; the store then starts empty.
  /// Returns false only when no store can be opened for writing (the store then keeps values in
  /// memory for this run). A store held by another process, or one that cannot be written (a
  /// read-only file or directory, a full disk), counts as not opened: its saved values (with
  /// what a crash left committed in its WAL) are read into memory (readOnly() is then true),
  /// one line says so, and nothing is written to it.
  /// Whatever this object held before is closed first.
  bool open(const std::string& path, Log* log = nullptr);
  /// Reads the store at path without changing any file (no store is created, nothing damaged is
  /// moved aside). False with error naming the file when it is missing, damaged or unreadable.
  /// Writes afterwards stay in memory.
  bool openReadOnly(const std::string& path, std::string& error);
  /// Commits and closes; afterwards reads and writes go to an empty in-memory store.
  void close();
  bool isOpen() const;
  const std::string& path() const { return path_; }
  /// Path a damaged file was moved to during open, or empty.
  const std::string& movedAside() const { return movedAside_; }

  int32_t getInt(const std::string& key) const;
  float getFloat(const std::string& key) const;
  std::string getString(const std::string& key) const;
  /// The string at key into out, reusing out's buffer (empty when missing or not a string): for
  /// reads in the middle of play.
  void readString(const std::string& key, std::string& out) const;
  void setInt(const std::string& key, int32_t v);
  void setFloat(const std::string& key, float v);
  void setString(const std::string& key, const std::string& v);
  /// Makes every write so far durable; false when that failed (or no file is open). A failed
  /// save keeps every write visible, logs once, sets saveFailed() and is retried at the next
  /// flush and at close.
  bool flush();
  /// Called after every save that succeeded (a browser page copies the file to its storage).
  void onSaved(std::function<void()> listener) { onSaved_ = std::move(listener); }
  /// True while the file's saved values are read but cannot be written this run.
  bool readOnly() const;
  /// True when open() found the store held by another process (rather than unwritable).
  bool heldElsewhere() const;
  /// True after a save failed, until a later one succeeds: progress is not being saved.
  bool saveFailed() const;
  /// Every key with its type and value, sorted by key.
  std::vector<Entry> all() const;

  /// The default store file: $XDG_DATA_HOME/gazehub/prefs.sqlite (or ~/.local/share/...);
  /// its directory is made unless create is false.
  static std::string defaultPath(bool create = true);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  std::string movedAside_;
  std::function<void()> onSaved_;
};

/// The user's data directory for gazehub (created unless create is false), without a trailing
/// slash.
std::string dataDirectory(bool create = true);

}  // namespace gz
