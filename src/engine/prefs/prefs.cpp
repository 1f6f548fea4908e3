#include "engine/prefs/prefs.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "engine/services/services.h"

namespace gz {

namespace {

// On-disk type codes; fixed independently of the enum's order.
constexpr int kTypeInt = 0, kTypeFloat = 1, kTypeString = 2;

int typeCode(Prefs::Type t) {
  switch (t) {
    case Prefs::Type::Int:
      return kTypeInt;
    case Prefs::Type::Float:
      return kTypeFloat;
    case Prefs::Type::String:
      return kTypeString;
  }
  return kTypeInt;
}

bool typeFromCode(int code, Prefs::Type& out) {
  switch (code) {
    case kTypeInt:
      out = Prefs::Type::Int;
      return true;
    case kTypeFloat:
      out = Prefs::Type::Float;
      return true;
    case kTypeString:
      out = Prefs::Type::String;
      return true;
  }
  return false;
}

// fvalue has no declared type on purpose: REAL affinity stores integral reals as integers,
// which turns -0.0 into 0. WITHOUT ROWID because the key is the only way rows are reached.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "ivalue INTEGER, fvalue, svalue TEXT) WITHOUT ROWID";
constexpr const char* kSelectOne = "SELECT type, ivalue, fvalue, svalue FROM prefs WHERE key = ?1";
constexpr const char* kSelectAll =
    "SELECT key, type, ivalue, fvalue, svalue FROM prefs ORDER BY key";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ivalue = excluded.ivalue, "
    "fvalue = excluded.fvalue, svalue = excluded.svalue";

bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

bool makeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i != dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resets a statement when a read or write is done with it, so no statement stays active
// across COMMIT.
struct StmtUse {
  sqlite3_stmt* s;
  ~StmtUse() { sqlite3_reset(s); }
};

void bindText(sqlite3_stmt* s, int index, const std::string& v) {
  sqlite3_bind_text(s, index, v.data(), int(v.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int col) {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(s, col));
  return p ? std::string(p, size_t(sqlite3_column_bytes(s, col))) : std::string();
}

// The Entry of a row whose columns start at `first` with type, ivalue, fvalue, svalue.
bool readEntry(sqlite3_stmt* s, int first, Prefs::Entry& out) {
  if (!typeFromCode(sqlite3_column_int(s, first), out.type)) return false;
  switch (out.type) {
    case Prefs::Type::Int: {
      // A value written by something else may not fit: saturate rather than keep the low bits.
      const sqlite3_int64 v = sqlite3_column_int64(s, first + 1);
      out.i = int32_t(std::clamp<sqlite3_int64>(v, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()));
      break;
    }
    case Prefs::Type::Float:
      // SQLite stores NaN as NULL; a float row with NULL was written as NaN.
      out.f = sqlite3_column_type(s, first + 2) == SQLITE_NULL
                  ? std::numeric_limits<float>::quiet_NaN()
                  : float(sqlite3_column_double(s, first + 2));
      break;
    case Prefs::Type::String: {  // into out's own buffer: a read in the middle of play
      const auto* p = static_cast<const char*>(sqlite3_column_blob(s, first + 3));
      if (p)
        out.s.assign(p, size_t(sqlite3_column_bytes(s, first + 3)));
      else
        out.s.clear();
      break;
    }
  }
  return true;
}

// Steps a statement over SELECT key, type, ivalue, fvalue, svalue rows, giving each entry to
// add. Returns the last step's code (SQLITE_DONE when every row was read).
template <class Add>
int readRows(sqlite3_stmt* s, Add&& add) {
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    Prefs::Entry e;
    e.key = columnText(s, 0);
    if (readEntry(s, 1, e)) add(std::move(e));
  }
  return rc;
}

enum class OpenResult { Ok, Damaged, Busy, Failed };

// A file: URI for path, so a name holding '?', '#' or '%' stays one file name.
std::string fileUri(const std::string& path, const char* query) {
  std::string out = "file:";
  for (const char c : path) {
    if (c == '?' || c == '#' || c == '%') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", unsigned(uint8_t(c)));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "?" + query;
}

}  // namespace

struct Prefs::Impl {
  Log* log = nullptr;
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* selectOne = nullptr;
  sqlite3_stmt* selectAll = nullptr;
  sqlite3_stmt* upsert = nullptr;
  // The store while no file is open.
  std::map<std::string, Entry> memory;
  // Writes since the last good commit. Reads see them first, so a commit that fails (a full
  // disk) hides nothing; the next flush replays them into a fresh transaction.
  std::map<std::string, Entry> unsaved;
  // Nodes of committed writes, reused by later writes so steady play's saves do not allocate.
  std::vector<std::map<std::string, Entry>::node_type> spareNodes;
  bool readOnly = false;
  bool heldElsewhere = false;
  bool saveFailed = false;
  // A write in the open transaction failed (SQLite may keep the transaction open): committing
  // it would save less than `unsaved` holds, so it is rolled back and tried again instead.
  bool writeFailed = false;
  bool toldSaveFailed = false;
  // Where readString lands a read, so its strings keep their buffers from one read to the next.
  mutable Entry scratch;

  ~Impl() { closeDb(); }

  void error(const std::string& line) const {
    if (log) log->error("prefs: " + line);
  }

  std::string lastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  bool exec(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  void closeDb() {
    for (sqlite3_stmt** s : {&selectOne, &selectAll, &upsert}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    sqlite3_close(db);
    db = nullptr;
  }

  // Opens path as the store, leaving db null unless the result is Ok. `reason` explains
  // anything else. Nothing here writes to a file until it has passed the checks, so a damaged
  // file is moved aside exactly as it was found.
  OpenResult openDb(const std::string& path, std::string& reason) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      reason = lastError();
      closeDb();
      return OpenResult::Failed;
    }
    // Closing the probe must not checkpoint a WAL into a file that may be damaged.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 250);
    // A file this process may not write opens read-only without an error, and with a hot WAL
    // from a crash every read and even BEGIN IMMEDIATE succeed: only the first write would fail.
    // Such a store is one that cannot be written, whatever the probe below finds.
    OpenResult r = OpenResult::Ok;
    if (sqlite3_db_readonly(db, "main") == 1) {
      reason = "the file is read-only";
      r = OpenResult::Failed;
    } else {
      r = probe(reason);
    }
    if (r != OpenResult::Ok) {
      closeDb();
      return r;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenResult::Ok;
  }

  OpenResult classify(int rc, std::string& reason) const {
    reason = lastError();
    switch (rc & 0xff) {
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
        return OpenResult::Damaged;
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return OpenResult::Busy;
      default:
        return OpenResult::Failed;
    }
  }

  OpenResult probe(std::string& reason) {
    const OpenResult checked = check(reason);
    if (checked != OpenResult::Ok) return checked;
    // A header that allows only reading (a newer file format's write version) is seen once the
    // check has read the first page; until a row is written even BEGIN IMMEDIATE succeeds.
    if (sqlite3_db_readonly(db, "main") == 1) {
      reason = "its header allows this SQLite only to read it";
      return OpenResult::Failed;
    }
    return prepareForWrites(reason);
  }

  // Whether the open file is a sound store (or an empty database); reads only.
  OpenResult check(std::string& reason) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);
    std::string firstProblem;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const std::string line = columnText(s, 0);
      if (line != "ok" && firstProblem.empty()) firstProblem = line;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return classify(rc, reason);
    if (!firstProblem.empty()) {
      reason = "integrity check failed: " + firstProblem;
      return OpenResult::Damaged;
    }

    // A database with objects but no prefs table belongs to something else.
    int objects = 0, prefsTables = 0;
    rc = sqlite3_prepare_v2(db,
                            "SELECT count(*), count(CASE WHEN type = 'table' AND name = 'prefs' "
                            "THEN 1 END) FROM sqlite_master",
                            -1, &s, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
      objects = sqlite3_column_int(s, 0), prefsTables = sqlite3_column_int(s, 1);
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) return classify(rc, reason);
    if (objects > 0 && prefsTables == 0) {
      reason = "it holds no prefs table";
      return OpenResult::Damaged;
    }

    // An existing prefs table with other columns or no unique key fails to prepare these.
    // Checked before anything below writes to the file; kept for the writes when they prepare.
    if (prefsTables > 0) {
      for (const auto& [sql, out] :
           {std::pair{kSelectAll, &selectAll}, std::pair{kUpsert, &upsert}}) {
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
        if (rc == SQLITE_ERROR) {
          reason = "its prefs table has another layout (" + lastError() + ")";
          return OpenResult::Damaged;
        }
        if (rc != SQLITE_OK) return classify(rc, reason);
      }
    }
    return OpenResult::Ok;
  }

  OpenResult prepareForWrites(std::string& reason) {
    int rc;
    if (!exec("PRAGMA journal_mode = WAL")) return classify(sqlite3_errcode(db), reason);
    // FULL syncs the WAL at each commit, so flush() also survives power loss; flushes are
    // rare enough for the one fsync.
    if (!exec("PRAGMA synchronous = FULL")) return classify(sqlite3_errcode(db), reason);
    if (!exec(kCreateTable)) return classify(sqlite3_errcode(db), reason);
    const std::pair<const char*, sqlite3_stmt**> stmts[] = {
        {kSelectOne, &selectOne}, {kSelectAll, &selectAll}, {kUpsert, &upsert}};
    for (const auto& [sql, out] : stmts) {
      if (*out) continue;  // prepared by the check
      rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
      if (rc != SQLITE_OK) return classify(rc, reason);
    }

    // The transaction stays open all the time; flush() commits it and begins the next.
    rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);
    return OpenResult::Ok;
  }

  // Moves path and its -wal/-shm to "<path>.corrupt-<n>" (and "-wal"/"-shm" after that, so the
  // set opens together), never replacing an existing file. Returns the new name, or empty with
  // `problem` set. The stale -wal must go too: left behind, it would be replayed into the fresh
  // store, so it moves first and the main file stays put if it cannot.
  std::string moveAside(const std::string& path, std::string& problem) const {
    for (int n = 1; n < 10000; ++n) {
      const std::string dest = path + ".corrupt-" + std::to_string(n);
      if (exists(dest) || exists(dest + "-wal") || exists(dest + "-shm")) continue;
      for (const std::string suffix : {"-wal", "-shm", ""}) {
        if (!suffix.empty() && !exists(path + suffix)) continue;
        if (std::rename((path + suffix).c_str(), (dest + suffix).c_str()) != 0) {
          problem = path + suffix + ": " + std::strerror(errno);
          return {};
        }
      }
      return dest;
    }
    problem = "no free name";
    return {};
  }

  // Reads the committed values of a store this process cannot write (held by another process,
  // a read-only directory), so this run still sees them. A directory that cannot take the WAL's
  // side files needs the immutable form. Returns false when nothing could be read.
  bool loadReadOnly(const std::string& path) {
    for (const char* query : {"mode=ro", "immutable=1"}) {
      sqlite3* ro = nullptr;
      sqlite3_stmt* s = nullptr;
      std::map<std::string, Entry> found;
      int rc = sqlite3_open_v2(fileUri(path, query).c_str(), &ro,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(ro, kSelectAll, -1, &s, nullptr);
      if (rc == SQLITE_OK) rc = readRows(s, [&](Entry e) { found[e.key] = std::move(e); });
      sqlite3_finalize(s);
      sqlite3_close(ro);
      if (rc == SQLITE_DONE) {
        memory = std::move(found);
        return true;
      }
    }
    return false;
  }

  // Opens path for reading only and checks it, without creating, moving or changing a file.
  // A WAL is read where there is one; otherwise the file is opened immutable, so not even the
  // WAL's side files appear. Fills `memory`; false with `reason` when missing or damaged.
  bool inspect(const std::string& path, std::string& reason) {
    if (!exists(path)) {
      reason = "no preference store at " + path;
      return false;
    }
    struct stat st;
    const bool hasWal = stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
    if (sqlite3_open_v2(fileUri(path, hasWal ? "mode=ro" : "immutable=1").c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
      reason = "cannot read " + path + " (" + lastError() + ")";
      closeDb();
      return false;
    }
    std::string why;
    OpenResult r = check(why);
    bool ok = r == OpenResult::Ok;
    sqlite3_stmt* s = nullptr;
    if (ok && sqlite3_prepare_v2(db, kSelectAll, -1, &s, nullptr) == SQLITE_OK) {
      const int rc = readRows(s, [&](Entry e) { memory[e.key] = std::move(e); });
      if (rc != SQLITE_DONE) r = classify(rc, why), ok = false;
    }
    // An empty database (no tables yet) is an empty store.
    sqlite3_finalize(s);
    closeDb();
    if (!ok) {
      memory.clear();
      reason = r == OpenResult::Damaged
                   ? path + " is damaged or not a preference store (" + why + ")"
                   : "cannot read " + path + " (" + why + ")";
    }
    return ok;
  }

  // Puts every unsaved write into the open transaction again (after SQLite rolled one back).
  void replayUnsaved() {
    for (const auto& [key, e] : unsaved) upsertRow(e);
  }

  void reportSaveFailure() {
    saveFailed = true;
    if (toldSaveFailed) return;
    toldSaveFailed = true;
    error("cannot save " + path + " (" + lastError() +
          "); progress cannot be saved for now, changes are kept and saving is retried");
  }

  // Commits the open transaction. On failure the writes stay in `unsaved` and go into the next
  // transaction, so the next flush (or close) tries them again.
  bool commit() {
    if (!db) return true;
    ensureTransaction();
    if (!writeFailed && !sqlite3_get_autocommit(db) && exec("COMMIT")) {
      while (!unsaved.empty()) spareNodes.push_back(unsaved.extract(unsaved.begin()));
      if (saveFailed) {
        saveFailed = false;
        if (log) log->info("prefs: " + path + " saved again");
      }
      return true;
    }
    reportSaveFailure();
    if (!sqlite3_get_autocommit(db)) exec("ROLLBACK");
    writeFailed = false;  // the next transaction replays every unsaved write
    return false;
  }

  // Starts the next transaction when the last one ended (flush, or SQLite rolled it back after
  // an I/O error), so later writes are grouped again; writes not yet saved go into it.
  void ensureTransaction() {
    if (!db || !sqlite3_get_autocommit(db)) return;
    if (!exec("BEGIN IMMEDIATE")) {
      error("cannot start a transaction: " + lastError());
      return;
    }
    writeFailed = false;
    replayUnsaved();
  }

  bool find(const std::string& key, Entry& out) const {
    if (!db || !unsaved.empty()) {
      const std::map<std::string, Entry>& m = db ? unsaved : memory;
      const auto it = m.find(key);
      if (it != m.end()) {
        out = it->second;
        return true;
      }
      if (!db) return false;
    }
    StmtUse use{selectOne};
    bindText(selectOne, 1, key);
    const int rc = sqlite3_step(selectOne);
    if (rc == SQLITE_ROW) return readEntry(selectOne, 0, out);
    if (rc != SQLITE_DONE) error("cannot read \"" + key + "\": " + lastError());
    return false;
  }

  void write(const Entry& e) {
    if (!db) {
      memory[e.key] = e;
      return;
    }
    remember(e);
    ensureTransaction();
    upsertRow(e);
  }

  void remember(const Entry& e) {
    if (const auto it = unsaved.find(e.key); it != unsaved.end()) {
      it->second = e;
      return;
    }
    if (spareNodes.empty()) {
      unsaved.emplace(e.key, e);
      return;
    }
    auto node = std::move(spareNodes.back());
    spareNodes.pop_back();
    node.key() = e.key;  // assignments reuse the node's string storage
    node.mapped() = e;
    unsaved.insert(std::move(node));
  }

  void upsertRow(const Entry& e) {
    StmtUse use{upsert};
    bindText(upsert, 1, e.key);
    sqlite3_bind_int(upsert, 2, typeCode(e.type));
    sqlite3_bind_null(upsert, 3);
    sqlite3_bind_null(upsert, 4);
    sqlite3_bind_null(upsert, 5);
    switch (e.type) {
      case Type::Int:
        sqlite3_bind_int(upsert, 3, e.i);
        break;
      case Type::Float:
        sqlite3_bind_double(upsert, 4, double(e.f));
        break;
      case Type::String:
        bindText(upsert, 5, e.s);
        break;
    }
    if (sqlite3_step(upsert) != SQLITE_DONE) {
      // The value stays in `unsaved`; a rolled-back transaction is begun again at the next
      // write or flush, which replays it.
      writeFailed = true;
      reportSaveFailure();
      sqlite3_reset(upsert);
    }
  }
};

Prefs::Prefs() : impl_(std::make_unique<Impl>()) {
  // A few nodes made up front with room for long keys: the first saves of a game (a best score,
  // a continue) happen mid-play.
  impl_->spareNodes.reserve(64);
  impl_->scratch.key.reserve(48);
  impl_->scratch.s.reserve(256);
  std::map<std::string, Entry> made;
  for (int i = 0; i < 16; ++i) {
    std::string key;
    key.reserve(48);
    key.push_back(char('a' + i));
    made.emplace(std::move(key), Entry{});
  }
  while (!made.empty()) impl_->spareNodes.push_back(made.extract(made.begin()));
}

Prefs::~Prefs() {
  close();
}

bool Prefs::open(const std::string& path, Log* log) {
  close();
  path_ = path;
  movedAside_.clear();
  impl_->log = log;
  impl_->path = path;
  impl_->readOnly = impl_->heldElsewhere = false;
  impl_->saveFailed = impl_->toldSaveFailed = false;

  std::string reason;
  OpenResult r = impl_->openDb(path, reason);
  if (r == OpenResult::Damaged) {
    std::string problem;
    movedAside_ = impl_->moveAside(path, problem);
    if (movedAside_.empty()) {
      impl_->error(path + " is damaged (" + reason + ") and cannot be moved aside (" + problem +
                   "); preferences are kept in memory for this run");
      return false;
    }
    impl_->error(path + " is damaged or not a preference store (" + reason + "); moved it to " +
                 movedAside_ + " and started an empty store");
    r = impl_->openDb(path, reason);
  }
  switch (r) {
    case OpenResult::Ok:
      return true;
    case OpenResult::Busy:
      impl_->error(path + " is in use by another process (" + reason +
                   "); changes are kept in memory for this run");
      impl_->readOnly = impl_->loadReadOnly(path);
      impl_->heldElsewhere = true;
      return false;
    case OpenResult::Damaged:
    case OpenResult::Failed:
      break;
  }
  // Not writable (a read-only directory or file, a full disk): the saved values still count.
  if (exists(path) && impl_->loadReadOnly(path)) {
    impl_->readOnly = true;
    impl_->error("cannot open " + path + " for writing (" + reason +
                 "); its saved values are read, changes are kept in memory for this run");
    return false;
  }
  impl_->error("cannot open " + path + " (" + reason +
               "); preferences are kept in memory for this run");
  return false;
}

void Prefs::close() {
  if (impl_->db && !impl_->commit() && !impl_->unsaved.empty())
    impl_->error("closing " + path_ + " without saving " + std::to_string(impl_->unsaved.size()) +
                 " changed value(s)");
  impl_->closeDb();
  impl_->memory.clear();
  impl_->unsaved.clear();
  impl_->readOnly = impl_->heldElsewhere = false;
}

bool Prefs::openReadOnly(const std::string& path, std::string& error) {
  close();
  path_ = path;
  movedAside_.clear();
  impl_->log = nullptr;
  impl_->path = path;
  impl_->readOnly = impl_->inspect(path, error);
  return impl_->readOnly;
}

bool Prefs::readOnly() const {
  return impl_->readOnly;
}

bool Prefs::heldElsewhere() const {
  return impl_->heldElsewhere;
}

bool Prefs::saveFailed() const {
  return impl_->saveFailed;
}

bool Prefs::isOpen() const {
  return impl_->db != nullptr;
}

int32_t Prefs::getInt(const std::string& key) const {
  Entry e;
  return impl_->find(key, e) && e.type == Type::Int ? e.i : 0;
}

float Prefs::getFloat(const std::string& key) const {
  Entry e;
  return impl_->find(key, e) && e.type == Type::Float ? e.f : 0.0f;
}

std::string Prefs::getString(const std::string& key) const {
  Entry e;
  return impl_->find(key, e) && e.type == Type::String ? e.s : std::string();
}

void Prefs::readString(const std::string& key, std::string& out) const {
  if (impl_->find(key, impl_->scratch) && impl_->scratch.type == Type::String)
    out.assign(impl_->scratch.s);
  else
    out.clear();
}

void Prefs::setInt(const std::string& key, int32_t v) {
  Entry e{key, Type::Int};
  e.i = v;
  impl_->write(e);
}

void Prefs::setFloat(const std::string& key, float v) {
  Entry e{key, Type::Float};
  e.f = v;
  impl_->write(e);
}

void Prefs::setString(const std::string& key, const std::string& v) {
  Entry e{key, Type::String};
  e.s = v;
  impl_->write(e);
}

bool Prefs::flush() {
  if (!impl_->db) return false;
  const bool saved = impl_->commit();
  impl_->ensureTransaction();
  if (saved && onSaved_) onSaved_();
  return saved;
}

std::vector<Prefs::Entry> Prefs::all() const {
  std::vector<Entry> out;
  if (!impl_->db) {
    for (const auto& [key, e] : impl_->memory) out.push_back(e);
    return out;
  }
  sqlite3_stmt* s = impl_->selectAll;
  StmtUse use{s};
  const int rc = readRows(s, [&](Entry e) { out.push_back(std::move(e)); });
  if (rc != SQLITE_DONE) impl_->error("cannot list " + path_ + ": " + impl_->lastError());
  if (!impl_->unsaved.empty()) {
    std::map<std::string, Entry> merged;
    for (Entry& e : out) merged[e.key] = std::move(e);
    for (const auto& [key, e] : impl_->unsaved) merged[key] = e;
    out.clear();
    for (auto& [key, e] : merged) out.push_back(std::move(e));
  }
  return out;
}

std::string Prefs::defaultPath(bool create) {
  return dataDirectory(create) + "/prefs.sqlite";
}

std::string dataDirectory(bool create) {
  // XDG: a relative XDG_DATA_HOME is invalid and ignored.
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0]) {
    base = std::string(home) + "/.local/share";
  } else {
    base = ".";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string dir = (base == "/" ? "" : base) + "/gazehub";
  // A failure shows up when the store cannot be opened there, which is logged.
  if (create) makeDirs(dir);
  return dir;
}

}  // namespace gz
