// What the preference store keeps through a killed process, a damaged file and a file held by
// another process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>

#include "engine/prefs/prefs.h"
#include "engine/services/services.h"
#include "prefs_fixture.h"

namespace gz::test {
namespace {

class PrefsRecoveryTest : public PrefsDirTest {
 protected:
  Log log_;
  // The base set-up must run first, as it makes the directory and path the tests use.
  void SetUp() override {
    PrefsDirTest::SetUp();
    log_.setQuiet(true);
  }
  std::string logText() const {
    std::string all;
    for (const std::string& l : log_.lines()) all += l + "\n";
    return all;
  }
  // Moved-aside main files, not counting the -wal/-shm that went with them.
  size_t corruptCopies() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      const size_t at = name.find(".corrupt-");
      // The nine characters of ".corrupt-" are skipped before looking for another dash:
      // "prefs.sqlite.corrupt-2" counts, "prefs.sqlite.corrupt-2-wal" does not.
      n += at != std::string::npos && name.find('-', at + 9) == std::string::npos;
    }
    return n;
  }
};

// --- SIGKILL ------------------------------------------------------------------------------

// Unflushed string values written before the kill; the large batch overflows SQLite's page
// cache, so uncommitted pages reach the WAL file before the process dies.
class PrefsKillTest : public PrefsRecoveryTest, public ::testing::WithParamInterface<int> {};

// A child flushes four values, then overwrites two of them and adds others without flushing, and
// reports over a pipe before it is killed. The parent then expects the store as it stood at the
// flush.
TEST_P(PrefsKillTest, SigkillKeepsFlushedValuesOnly) {
  const int bulk = GetParam();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    Prefs p;
    // The result travels to the parent as a byte, because a test assertion failing in the child
    // would not be seen there.
    const char ok = p.open(path_) ? '1' : '0';
    p.setInt("flushed.int", 42);
    p.setFloat("flushed.float", 2.5f);
    p.setString("flushed.string", "kept");
    p.setInt("changed", 1);
    p.flush();
    p.setInt("changed", 2);
    p.setInt("unflushed.int", 7);
    p.setString("flushed.string", "lost");
    for (int i = 0; i < bulk; ++i)
      p.setString("unflushed." + std::to_string(i), std::string(200, 'x'));
    // Sent after the last set, so the kill cannot come before the unflushed values were handed to
    // the store.
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    // The child never leaves this loop, so the destructor of its store gets no chance to save the
    // pending values.
    for (;;) pause();
  }
  ::close(ready[1]);
  char ok = 0;
  // With the parent's write end closed, a child that dies early makes this return 0 instead of
  // blocking for ever.
  const ssize_t got = read(ready[0], &ok, 1);
  ::close(ready[0]);
  // Killing and reaping come before the checks on what was read, so a failed check leaves no child
  // behind.
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(got, 1) << "the child died before writing";
  ASSERT_EQ(ok, '1') << "the child could not open the store";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // 20000 values of 200 characters are about 4 MB, far over the limit tested. The size must be
  // read before the integrity check: the last SQLite connection to close normally copies the WAL
  // into the main file and deletes it.
  if (bulk > 10000) {
    EXPECT_GT(std::filesystem::file_size(path_ + "-wal"), 1000000u) << "nothing spilled";
  }

  EXPECT_EQ(integrityCheck(path_), "ok");
  Prefs p;
  ASSERT_TRUE(p.open(path_, &log_));
  EXPECT_TRUE(p.movedAside().empty());
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(p.getInt("flushed.int"), 42);
  EXPECT_EQ(p.getFloat("flushed.float"), 2.5f);
  EXPECT_EQ(p.getString("flushed.string"), "kept");
  EXPECT_EQ(p.getInt("changed"), 1);
  EXPECT_EQ(p.getInt("unflushed.int"), 0);
  // Only the four flushed keys remain; none of the bulk keys may show up.
  EXPECT_EQ(p.all().size(), 4u);
  EXPECT_EQ(corruptCopies(), 0u);
}

INSTANTIATE_TEST_SUITE_P(UnflushedBatch, PrefsKillTest, ::testing::Values(0, 20000),
                         [](const auto& info) { return info.param ? "Large" : "Small"; });

// --- damaged files ------------------------------------------------------------------------

void makeSqlite(const std::string& path, const char* sql) {
  // A failed assertion here returns from this helper alone, so a caller has to look for fatal
  // failures itself.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A real store whose b-tree pages under the root are zeroed: SQLite opens it, the schema is
// right, but the data cannot be trusted.
void makeSmashedStore(const std::string& path) {
  {
    // The inner block destroys the store before its file is read back, so the bytes are not taken
    // from under an open store.
    Prefs p;
    ASSERT_TRUE(p.open(path));
    for (int i = 0; i < 500; ++i) p.setString("key" + std::to_string(i), std::string(100, 'v'));
  }
  std::string bytes = readFile(path);
  // SQLite keeps its page size big-endian in bytes 16 and 17 of the header: 0x10 and 0x00 give
  // 4096.
  const size_t page = (size_t(uint8_t(bytes[16])) << 8) | uint8_t(bytes[17]);
  ASSERT_GE(bytes.size(), 6 * page);
  // Pages count from 1, so this wipes the fourth and fifth; at 4096 bytes a page, offsets 12288 to
  // 20479. The header and schema on page 1 stay intact.
  std::fill(bytes.begin() + 3 * page, bytes.begin() + 5 * page, '\0');
  writeFile(path, bytes);
}

struct DamageCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  // Makes a failing case print its name, as the function member has no readable form.
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class PrefsDamageTest : public PrefsRecoveryTest,
                        public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PrefsDamageTest, FileIsMovedAsideAndStoreStartsEmpty) {
  GetParam().make(path_);
  // Stops when the damaged file could not be made; the rest would test something else.
  if (HasFatalFailure()) return;
  // Read before the store opens, since opening moves the file away.
  const std::string original = readFile(path_);
  ASSERT_FALSE(original.empty());

  Prefs p;
  ASSERT_TRUE(p.open(path_, &log_)) << logText();
  EXPECT_TRUE(p.isOpen());
  const std::string moved = path_ + ".corrupt-1";
  EXPECT_EQ(p.movedAside(), moved);
  EXPECT_TRUE(readFile(moved) == original) << "the moved file differs from the original";
  EXPECT_TRUE(p.all().empty());
  ASSERT_EQ(log_.lines().size(), 1u) << logText();
  // The trailing space matters: the moved path also begins with path_, so without it that path
  // alone would satisfy the check.
  EXPECT_NE(log_.lines()[0].find(path_ + " "), std::string::npos) << logText();
  EXPECT_NE(log_.lines()[0].find(moved), std::string::npos) << logText();

  // The new store is a working one.
  p.setInt("fresh", 1);
  // Reopening the same object must also clear movedAside, which still names the copy from the
  // first open.
  p.close();
  ASSERT_TRUE(p.open(path_, &log_));
  EXPECT_TRUE(p.movedAside().empty());
  EXPECT_EQ(p.getInt("fresh"), 1);
  EXPECT_EQ(corruptCopies(), 1u);
}

std::string randomBytes(size_t n) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// The cases go from files that are not SQLite at all, through sound databases with the wrong
// tables or columns, to a right schema over ruined pages. Each must end the same way: moved aside
// whole, with an empty store in its place.
INSTANTIATE_TEST_SUITE_P(
    Damage, PrefsDamageTest,
    ::testing::Values(
        DamageCase{"TextFile",
                   [](const std::string& p) { writeFile(p, "volume=3\nname=player\n"); }},
        DamageCase{"RandomBytes", [](const std::string& p) { writeFile(p, randomBytes(8192)); }},
        DamageCase{"TruncatedHeader",
                   [](const std::string& p) {
                     makeSqlite(p,
                                "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, "
                                "ivalue INTEGER, fvalue, svalue TEXT)");
                     // A SQLite header is 100 bytes long, so 60 cut it off midway.
                     writeFile(p, readFile(p).substr(0, 60));
                   }},
        DamageCase{"OtherDatabase",
                   [](const std::string& p) {
                     makeSqlite(p,
                                "CREATE TABLE scores(name TEXT, points INTEGER);"
                                "INSERT INTO scores VALUES('a', 1)");
                   }},
        DamageCase{"PrefsTableOfAnotherLayout",
                   [](const std::string& p) {
                     makeSqlite(p,
                                "CREATE TABLE prefs(name TEXT, value TEXT);"
                                "INSERT INTO prefs VALUES('volume', '3')");
                   }},
        DamageCase{"PrefsTableWithoutUniqueKey",
                   [](const std::string& p) {
                     // The column names are right but nothing makes the key unique, so names alone
                     // must not be enough to accept the table.
                     makeSqlite(p, "CREATE TABLE prefs(key, type, ivalue, fvalue, svalue)");
                   }},
        DamageCase{"SmashedPages", makeSmashedStore}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsRecoveryTest, MovingAsideKeepsEarlierCopiesAndTakesTheWal) {
  // Takes the first number, so the store has to go on to 2 and not overwrite this copy.
  writeFile(path_ + ".corrupt-1", "an earlier copy");
  // A store whose last commit is still in its WAL and whose main file then lost pages. Left
  // behind, that WAL would be replayed into the fresh store.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // Without this, closing the only connection would move the WAL's content into the main file
    // and delete the WAL.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The recursive query inserts 500 rows with values padded to 100 characters. The truncating
    // checkpoint moves them into the main file and empties the WAL, so the last insert, zz.stale,
    // is all that the WAL holds.
    std::string sql =
        "PRAGMA journal_mode = WAL;"
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
        "ivalue INTEGER, fvalue, svalue TEXT) WITHOUT ROWID;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
        "INSERT INTO prefs SELECT 'key' || i, 2, NULL, NULL, printf('%100d', i) FROM n;"
        "PRAGMA wal_checkpoint(TRUNCATE);"
        "INSERT INTO prefs VALUES('zz.stale', 0, 9, NULL, NULL);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  const std::string wal = readFile(path_ + "-wal");
  ASSERT_FALSE(wal.empty());
  std::string main = readFile(path_);
  ASSERT_GE(main.size(), 5 * 4096u);
  // Wipes the third and fourth pages, offsets 8192 to 16383, taking a page size of 4096.
  std::fill(main.begin() + 2 * 4096, main.begin() + 4 * 4096, '\0');
  writeFile(path_, main);

  Prefs p;
  ASSERT_TRUE(p.open(path_, &log_)) << logText();
  EXPECT_EQ(p.movedAside(), path_ + ".corrupt-2") << logText();
  EXPECT_EQ(readFile(path_ + ".corrupt-1"), "an earlier copy");
  EXPECT_TRUE(readFile(path_ + ".corrupt-2") == main) << "the main file was not moved intact";
  EXPECT_TRUE(readFile(path_ + ".corrupt-2-wal") == wal) << "the WAL was not moved intact";
  // An empty store also shows that zz.stale was not replayed from the old WAL.
  EXPECT_TRUE(p.all().empty());
  p.close();
  EXPECT_EQ(integrityCheck(path_), "ok");
}

// --- a store held by another process ------------------------------------------------------

// The second instance must not treat a locked store as damaged: it reads what was committed
// and keeps its own changes in memory.
TEST_F(PrefsRecoveryTest, StoreInUseIsReadButNotTakenOver) {
  Prefs first;
  ASSERT_TRUE(first.open(path_, &log_));
  first.setInt("committed", 1);
  first.flush();
  // Left unflushed while the second store reads, so that one must see 0 for it.
  first.setInt("pending", 2);

  Prefs second;
  // Opening reports failure, yet the object stays usable: reads give the committed values and sets
  // are kept for its own later reads.
  EXPECT_FALSE(second.open(path_, &log_));
  EXPECT_FALSE(second.isOpen());
  EXPECT_TRUE(second.movedAside().empty());
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find(path_), std::string::npos) << logText();
  EXPECT_EQ(second.getInt("committed"), 1);
  EXPECT_EQ(second.getInt("pending"), 0);
  second.setInt("second", 3);
  EXPECT_EQ(second.getInt("second"), 3);
  // Closed while the first store still holds the file; its own value must be dropped, as the third
  // store confirms.
  second.close();

  // Closing saves what is pending without a flush, which is why the third store finds 2.
  first.close();
  Prefs third;
  ASSERT_TRUE(third.open(path_, &log_));
  EXPECT_EQ(third.getInt("committed"), 1);
  EXPECT_EQ(third.getInt("pending"), 2);
  EXPECT_EQ(third.getInt("second"), 0);
  EXPECT_EQ(corruptCopies(), 0u);
}

}  // namespace
}  // namespace gz::test
