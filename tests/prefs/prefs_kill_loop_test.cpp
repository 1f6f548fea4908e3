// The store under repeated SIGKILLs at random points: opening, writing, flushing. After each kill
// the file opens as it is (nothing moved aside), passes SQLite's integrity check and holds the
// last flushed round whole. CI runs a few hundred kills; for the long form:
//   GZ_PREFS_KILLS=5000 ./build/gazehub_tests --gtest_filter=PrefsKillLoop.*
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/prefs/prefs.h"
#include "prefs_fixture.h"

namespace gz::test {
namespace {

constexpr int kKeys = 40;

std::string key(int i) {
  return "k" + std::to_string(i);
}
std::string text(int round) {
  return std::to_string(round) + std::string(size_t(round % 7) * 300, '.');
}

// The child: each round writes every key with the round's number and flushes, then tells the
// parent which round is durable. It goes on until it is killed.
[[noreturn]] void writeRounds(const std::string& path, int report) {
  Prefs p;
  if (!p.open(path)) _exit(3);
  for (int round = p.getInt("round") + 1;; ++round) {
    for (int i = 0; i < kKeys; ++i) p.setInt(key(i), round);
    p.setString("text", text(round));
    p.setFloat("half", float(round) / 2);
    p.setInt("round", round);
    if (!p.flush()) _exit(4);
    if (write(report, &round, sizeof round) != sizeof round) _exit(5);
  }
}

TEST(PrefsKillLoop, EveryKillLeavesASoundStoreWithTheLastFlushedRound) {
  const char* env = std::getenv("GZ_PREFS_KILLS");
  const int kills = env ? std::atoi(env) : 300;
  char tmpl[] = "/tmp/gz-prefs-kill-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, path = dir + "/prefs.sqlite";
  std::mt19937 rng(20261223);
  int durable = 0, midRound = 0, beforeFirstFlush = 0;
  for (int k = 0; k < kills && !HasFailure(); ++k) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(report[0]);
      writeRounds(path, report[1]);
    }
    ::close(report[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "the writer stopped on its own: exit " << WEXITSTATUS(status);
    int reported = 0, r;
    while (read(report[0], &r, sizeof r) == sizeof r) reported = r;
    ::close(report[0]);
    beforeFirstFlush += reported == 0;

    ASSERT_EQ(integrityCheck(path), "ok") << "after kill " << k;
    Prefs p;
    ASSERT_TRUE(p.open(path)) << "after kill " << k;
    ASSERT_TRUE(p.movedAside().empty()) << "after kill " << k;
    const int round = p.getInt("round");
    // A round whose flush finished but was not reported yet may be there too.
    ASSERT_GE(round, std::max(durable, reported)) << "a flushed round was lost at kill " << k;
    ASSERT_LE(round, std::max(durable, reported) + 1) << "after kill " << k;
    midRound += round > reported && reported > 0;
    if (round == 0) {
      ASSERT_TRUE(p.all().empty()) << "values of a round never flushed, at kill " << k;
    } else {
      for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(p.getInt(key(i)), round) << key(i) << " at kill " << k;
      ASSERT_EQ(p.getString("text"), text(round));
      ASSERT_EQ(p.getFloat("half"), float(round) / 2);
    }
    durable = round;
  }
  std::printf(
      "prefs kill loop: %d kills, %d rounds flushed, %d kills before a first flush, %d "
      "between a flush and its report, 0 corrupt, 0 lost\n",
      kills, durable, beforeFirstFlush, midRound);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gz::test
