// What the store does when it cannot write: a full disk at flush time, a directory it may only
// read, and values in the file that do not fit an int.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <map>

#include "engine/prefs/prefs.h"
#include "engine/services/services.h"
#include "full_disk_vfs.h"
#include "prefs_fixture.h"

namespace gz::test {
namespace {

// Each test opens a store at path_, causes trouble, and opens a second Prefs on the same file, so
// the last reads show what was saved and not what the first one remembered. A FullDiskVfs flag
// makes flushes fail, directory permissions make a forked child's open fail, and raw SQL plants
// the oversized numbers. Messages go to a quiet Log, where this helper counts matching lines, not
// matches within a line.
size_t linesContaining(const Log& log, const std::string& text) {
  size_t n = 0;
  for (const std::string& l : log.lines()) n += l.find(text) != std::string::npos;
  return n;
}

class PrefsSaveFailureTest : public PrefsDirTest {
 protected:
  void SetUp() override {
    PrefsDirTest::SetUp();
    // Quiet logs still keep their lines, which the tests count.
    log_.setQuiet(true);
  }
  Log log_;
};

TEST_F(PrefsSaveFailureTest, FailedFlushKeepsWritesAndRetriesUntilSaved) {
  // Declared before p and so destroyed after it: the store may still write while it closes.
  FullDiskVfs disk;
  Prefs p;
  ASSERT_TRUE(p.open(path_, &log_));
  p.setInt("gems", 100);
  // Saves 100 first, so a store that fell back to the file after a failure would read 100 below
  // instead of 250.
  ASSERT_TRUE(p.flush());

  disk.full = true;
  p.setInt("gems", 250);
  p.setString("name", "new");
  EXPECT_FALSE(p.flush());
  EXPECT_TRUE(p.saveFailed());
  // Nothing reverts: every later read sees the new wallet.
  EXPECT_EQ(p.getInt("gems"), 250);
  EXPECT_EQ(p.getString("name"), "new");
  // A write made after a failed flush joins the ones still waiting.
  p.setInt("level", 3);
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(p.getInt("gems"), 250);
  // Stops the test before indexing. Entries are sorted by key, so gems comes first, then level and
  // name.
  ASSERT_EQ(p.all().size(), 3u);
  EXPECT_EQ(p.all()[0].key, "gems");
  EXPECT_EQ(p.all()[0].i, 250);
  EXPECT_EQ(linesContaining(log_, "progress cannot be saved"), 1u) << "told once";

  disk.full = false;
  // Nothing is set again here: the flush must save all three held values by itself.
  EXPECT_TRUE(p.flush());
  EXPECT_FALSE(p.saveFailed());
  p.close();

  Prefs again;
  ASSERT_TRUE(again.open(path_, &log_));
  EXPECT_EQ(again.getInt("gems"), 250);
  EXPECT_EQ(again.getString("name"), "new");
  EXPECT_EQ(again.getInt("level"), 3);
  EXPECT_EQ(integrityCheck(path_), "ok");
}

TEST_F(PrefsSaveFailureTest, WritesThatFailedToSaveAreSavedAtClose) {
  FullDiskVfs disk;
  {
    Prefs p;
    ASSERT_TRUE(p.open(path_, &log_));
    disk.full = true;
    p.setInt("gems", 7);
    EXPECT_FALSE(p.flush());
    // Space is back but no flush follows, so only p's destructor can save the 7.
    disk.full = false;
  }  // closing is the exit path
  Prefs again;
  ASSERT_TRUE(again.open(path_, &log_));
  EXPECT_EQ(again.getInt("gems"), 7);
}

TEST_F(PrefsSaveFailureTest, IntsThatDoNotFitSaturate) {
  {
    // Opening once creates the prefs table that the INSERT needs.
    Prefs p;
    ASSERT_TRUE(p.open(path_));
  }
  // RETURNING makes the insert yield its keys, which proves that both rows went in.
  ASSERT_EQ(rawQuery(path_,
                     "INSERT INTO prefs VALUES('big', 0, 5000000000, NULL, NULL), "
                     "('small', 0, -5000000000, NULL, NULL) RETURNING key"),
            "big\nsmall");
  Prefs p;
  ASSERT_TRUE(p.open(path_));
  // Cutting 5000000000 to its low 32 bits would give 705032704 instead.
  EXPECT_EQ(p.getInt("big"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(p.getInt("small"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(p.all()[0].i, std::numeric_limits<int32_t>::max());
}

// Runs check in a child process for which dir has mode (as "nobody" when the tests run as root,
// since root writes anywhere); returns what the child reported, empty when all held.
std::string inPlace(const std::string& dir, mode_t mode,
                    const std::function<std::string()>& check) {
  if (chmod(dir.c_str(), mode) != 0) return "chmod failed";
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(out[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const std::string problems = check();
    if (write(out[1], problems.data(), problems.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(out[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  chmod(dir.c_str(), 0700);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child failed (status " + std::to_string(status) + ") " + got;
  return got;
}

// A store opened where it cannot be written reads its saved values, refuses writes and leaves
// every file as it was. With a hot WAL (a crash after a flush) its committed values live only in
// the WAL, and the file opens without an error, read-only: the same must hold.
TEST_F(PrefsSaveFailureTest, StoreWhereNothingCanBeWrittenKeepsItsSavedValues) {
  const struct {
    const char* name;
    bool crashed;  // the last run ended without closing: the WAL is hot
    mode_t fileMode, dirMode;
  } cases[] = {{"read-only directory", false, 0644, 0555},
               {"hot WAL, read-only files", true, 0444, 0777},
               {"hot WAL, read-only directory", true, 0644, 0555},
               {"hot WAL, both", true, 0444, 0555}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto* p = new Prefs;  // left open on a crash
      if (!p->open(path_)) _exit(1);
      p->setInt("G_2_GMS", 420 + 50);
      p->flush();
      p->setInt("G_2_GMS", 420 + 75);
      p->setInt("day", 1);
      p->flush();
      if (!c.crashed) delete p;
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(fileExists(path_ + "-wal") && std::filesystem::file_size(path_ + "-wal") > 0,
              c.crashed);
    std::map<std::string, std::string> before;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      if (!fileExists(path_ + suffix)) continue;
      chmod((path_ + suffix).c_str(), c.fileMode);
      before[suffix] = readFile(path_ + suffix);
    }
    const std::string path = path_;
    const std::string problems = inPlace(dir_, c.dirMode, [&] {
      std::string bad;
      Log log;
      log.setQuiet(true);
      Prefs p;
      if (p.open(path, &log)) bad += "opened for writing; ";
      if (!p.readOnly()) bad += "not read-only; ";
      if (p.isOpen()) bad += "a file is open; ";
      if (p.getInt("G_2_GMS") != 420 + 75)
        bad += "gems " + std::to_string(p.getInt("G_2_GMS")) + "; ";
      if (p.getInt("day") != 1 || p.all().size() != 2) bad += "keys are missing; ";
      p.setInt("G_2_GMS", 420 + 100);
      if (p.getInt("G_2_GMS") != 420 + 100) bad += "a write is not visible; ";
      if (p.flush()) bad += "a flush reported saved; ";
      p.close();
      if (log.lines().size() != 1 || log.lines()[0].find(path) == std::string::npos ||
          log.lines()[0].find("for writing") == std::string::npos) {
        bad += "log:";
        for (const std::string& l : log.lines()) bad += " " + l;
      }
      return bad;
    });
    EXPECT_EQ(problems, "");
    for (const auto& [suffix, bytes] : before)
      EXPECT_TRUE(readFile(path_ + suffix) == bytes) << "changed: " << path_ << suffix;
    for (const auto& [suffix, bytes] : before) chmod((path_ + suffix).c_str(), 0644);
    Prefs p;
    ASSERT_TRUE(p.open(path_));
    EXPECT_EQ(p.getInt("G_2_GMS"), 420 + 75) << "the last flushed values are kept";
  }
}

// Found by fuzzing: a store whose header says only a newer SQLite may write it (the write
// version, byte 18, above 2) opens without an error and even begins its write transaction;
// only the first row written fails. It must open read-only with its values, like any store that
// cannot be written, and leave the file as it was.
TEST_F(PrefsSaveFailureTest, StoreOnlyANewerSqliteMayWriteOpensReadOnly) {
  {
    Prefs p;
    ASSERT_TRUE(p.open(path_));
    p.setInt("G_2_GMS", 470);
  }
  std::string bytes = readFile(path_);
  ASSERT_GT(bytes.size(), 100u);
  bytes[18] = 58;
  writeFile(path_, bytes);
  Log log;
  log.setQuiet(true);
  {
    Prefs p;
    EXPECT_FALSE(p.open(path_, &log)) << "opened for writing";
    EXPECT_TRUE(p.readOnly());
    EXPECT_EQ(p.movedAside(), "") << "a readable store was moved aside";
    EXPECT_EQ(p.getInt("G_2_GMS"), 470);
    p.setInt("G_2_GMS", 495);
    EXPECT_FALSE(p.flush()) << "a flush reported saved";
  }
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines()[0].find("for writing"), std::string::npos) << log.lines()[0];
  EXPECT_TRUE(readFile(path_) == bytes) << "the file changed";
}

}  // namespace
}  // namespace gz::test
