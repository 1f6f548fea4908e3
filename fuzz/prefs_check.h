// What every damaged-store target checks after opening whatever it was given: the store reads
// without crashing, and a write flushed afterwards is there when the file is opened again.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/prefs/prefs.h"
#include "engine/services/services.h"

namespace gz::fuzz {

/// Removes the store at path with its -wal/-shm and whatever was moved aside beside it.
inline void removeStore(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    std::filesystem::remove(e.path(), ec);
}

inline void openUseAndReopen(const std::string& path) {
  Log log;
  log.setQuiet(true);
  {
    Prefs p;
    const bool opened = p.open(path, &log);
    for (const Prefs::Entry& e : p.all()) {
      p.getInt(e.key);
      p.getFloat(e.key);
      p.getString(e.key);
    }
    p.setInt("fuzz.check", 12345);
    p.setString("fuzz.text", "kept");
    p.flush();
    if (!opened) return;
  }
  // The store said it was open for writing, so what it flushed must be in the file.
  Prefs again;
  if (!again.open(path, &log) || again.getInt("fuzz.check") != 12345 ||
      again.getString("fuzz.text") != "kept")
    abort();
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The main file every input is replayed against, and one WAL of later commits made on it.
struct Base {
  std::string main, wal;
};

inline Base makeBase(const std::string& dir) {
  const std::string path = dir + "/base.sqlite";
  {
    Prefs p;
    if (!p.open(path)) abort();
    for (int i = 0; i < 20; ++i) p.setInt("int." + std::to_string(i), i * 1000);
    p.setFloat("float", 0.5f);
    p.setString("text", "hello");
  }
  Base b;
  b.main = readBytes(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) abort();
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  const char* sql =
      "PRAGMA journal_mode = WAL;"
      "UPDATE prefs SET ivalue = ivalue + 1 WHERE type = 0;"
      "INSERT INTO prefs VALUES('wal.one', 2, NULL, NULL, 'from the wal');"
      "INSERT INTO prefs VALUES('wal.two', 1, NULL, 2.25, NULL);"
      "DELETE FROM prefs WHERE key = 'int.3';";
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) abort();
  sqlite3_close(db);
  b.wal = readBytes(path + "-wal");
  return b;
}

}  // namespace gz::fuzz
