// What the hub tells the player when the store cannot keep progress: a disk that fills up
// mid-run, a crashed store opened where it cannot be written, and a damaged store set aside.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "hub/hub_fixture.h"
#include "prefs/full_disk_vfs.h"
#include "prefs/prefs_fixture.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

constexpr int kTextBusy = 80, kTextUnsaved = 84, kTextUnreadable = 85;

class HomeStore : public HubTest {
 protected:
  static constexpr const char* kClaim = "Canvas/DailyBonusDialog/Panel/DailyRow/Claim";
  static constexpr const char* kCollected = "Canvas/DailyBonusDialog/Panel/DailyRow/Collected";
  static constexpr const char* kWallet = "Canvas/HomePage/TopBar/Wallet/GemViewer";
  static constexpr const char* kDialogNotice = "Canvas/DailyBonusDialog/Panel/StoreBusy/Notice";
  static constexpr const char* kPanelNotice = "Canvas/HomePage/Panels/Store/StoreBusy/Notice";

  /// The notice's text while it is shown, else "".
  std::string notice(const char* path) {
    return shown(path) ? text(std::string(path) + "/Text") : "";
  }
  std::string textOf(int number) { return master()->GetText(number); }
};

// The store's files outlive each App, and the full-disk VFS must outlive the store.
struct CloseAppFirst {
  std::unique_ptr<App>& app;
  ~CloseAppFirst() { app.reset(); }
};

TEST_F(HomeStore, AClaimTheFullDiskCannotKeepIsNotPaidAndIsExplained) {
  FullDiskVfs disk;
  CloseAppFirst closeFirst{app};
  homeFromGame(day(2024, 3, 7));
  ASSERT_TRUE(shown(kBonus));
  EXPECT_EQ(notice(kDialogNotice), "");

  disk.full = true;
  tap(kClaim);
  frames(1);
  EXPECT_EQ(text(kWallet), "0") << "the claim that was not saved shows no gems";
  EXPECT_EQ(home().Gems, 420);
  EXPECT_TRUE(shown(kClaim)) << "the claim stays open";
  EXPECT_FALSE(shown(kCollected));
  EXPECT_EQ(notice(kDialogNotice), textOf(kTextUnsaved));
  home().OnNavigation(2);
  frames(1);
  EXPECT_EQ(notice(kPanelNotice), textOf(kTextUnsaved)) << "the store panel says the same";

  // The app ends while the disk is still full, then starts again with room.
  launch(day(2024, 3, 7), false);
  disk.full = false;
  openHub();
  returnToHub();
  find("Canvas/RateDialog")->setActive(false);
  EXPECT_EQ(text(kWallet), "0");
  ASSERT_TRUE(shown(kClaim)) << "the day can still be claimed";
  EXPECT_EQ(notice(kDialogNotice), "") << "this start saved";
  tap(kClaim);
  frames(1);
  EXPECT_EQ(text(kWallet), "25");
  EXPECT_TRUE(shown(kCollected));

  launch(day(2024, 3, 7), false);
  EXPECT_EQ(prefs().getInt("G_2_GMS"), 420 + 25) << "paid once";
  EXPECT_NE(prefs().getInt("2024/03/07HAouijudbd"), 0);
}

TEST_F(HomeStore, ASaveThatFailsWhileTheDialogIsOpenShowsTheNoticeAtOnce) {
  FullDiskVfs disk;
  CloseAppFirst closeFirst{app};
  homeFromGame(day(2024, 3, 7));
  ASSERT_EQ(notice(kDialogNotice), "");
  disk.full = true;
  prefs().setInt("G_2_GMS", 421);  // a game's pick-up, saved by the next flush
  EXPECT_FALSE(prefs().flush());
  frames(1);
  EXPECT_EQ(notice(kDialogNotice), textOf(kTextUnsaved));
  disk.full = false;
  EXPECT_TRUE(prefs().flush());
  frames(1);
  EXPECT_EQ(notice(kDialogNotice), "") << "saved again";
}

// A crash leaves the wallet of 50 in a hot WAL; the store then sits where this user may not
// write (read-only files in a read-only directory; as root, the run drops to "nobody").
TEST_F(HomeStore, ACrashedStoreThatCannotBeWrittenOpensReadOnlyAndPaysNothing) {
  namespace fs = std::filesystem;
  const std::string storeDir = dir.file("ro");
  const std::string store = storeDir + "/prefs.sqlite";
  fs::create_directories(storeDir);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Prefs p;
    if (!p.open(store)) _exit(1);
    p.setInt("First_Open", 420);
    p.setString("wesdfrD$43", "2024/03/04");
    p.setInt("G_2_GMS", 420 + 50);
    p.flush();
    _exit(0);  // no close: the WAL stays hot
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(fs::file_size(store + "-wal"), 0u);
  std::map<std::string, std::string> before;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ASSERT_EQ(chmod((store + suffix).c_str(), 0444), 0);
    before[suffix] = readFile(store + suffix);
  }
  ASSERT_EQ(chmod(storeDir.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // the run writes its dump here
  const std::string input = dir.write("claim.json", R"([
    {"at": 0.5, "tap": "Canvas/StartPage/ButtonContinue"},
    {"at": 2.0, "tap": "Canvas/DailyBonusDialog/Panel/DailyRow/Claim"},
    {"at": 2.5, "tap": "Canvas/DailyBonusDialog/Panel/DailyRow/Claim"},
    {"at": 3.0, "dump": ")" + dir.file("run.json") + R"("}])");
  const RunResult run =
      runGazehub("run Home --today 2024-03-07 --frames 240 --prefs '" + store + "' --input '" +
                     input + "' --assets '" + dir.path() + "'",
                 geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "");
  chmod(storeDir.c_str(), 0755);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("for writing"), std::string::npos) << "it says so\n" << run.output;
  EXPECT_EQ(run.output.find("saved again"), std::string::npos) << run.output;
  for (const auto& [suffix, bytes] : before)
    EXPECT_TRUE(readFile(store + suffix) == bytes) << "changed: " << store << suffix;

  std::ifstream f(dir.file("run.json"));
  const nlohmann::json dump = nlohmann::json::parse(f);
  std::map<std::string, nlohmann::json> objects;
  for (const auto& o : dump["objects"]) objects[o["path"].get<std::string>()] = o;
  ASSERT_TRUE(objects.count("Canvas/Home"));
  EXPECT_EQ(objects["Canvas/Home"]["components"]["HomeController"]["Gems"].get<int>(), 420 + 50)
      << "the wallet is the crash's, and no claim is paid";
  EXPECT_TRUE(objects[kClaim]["activeInHierarchy"].get<bool>()) << "the claim stays open";
  EXPECT_TRUE(objects[kDialogNotice]["activeInHierarchy"].get<bool>());
  launch(day(2024, 3, 7));
  const nlohmann::json& label = objects[std::string(kDialogNotice) + "/Text"]["components"];
  EXPECT_EQ(label["Text"]["text"], textOf(kTextUnsaved)) << label.dump();
}

TEST_F(HomeStore, ADamagedStoreSetAsideIsToldOnce) {
  dir.write("prefs.sqlite", std::string(3000, 'x'));
  launch(day(2024, 3, 7));
  ASSERT_FALSE(prefs().movedAside().empty());
  ASSERT_TRUE(tap("Canvas/StartPage/ButtonContinue"));
  runFor(1.5);
  ASSERT_TRUE(shown(kBonus));
  EXPECT_EQ(text(kWallet), "0");
  EXPECT_EQ(notice(kDialogNotice), textOf(kTextUnreadable));
  runFor(2);
  EXPECT_EQ(notice(kDialogNotice), textOf(kTextUnreadable)) << "it stays while in view";
  home().OnNavigation(2);
  frames(1);
  EXPECT_EQ(notice(kPanelNotice), "") << "told once";

  returnToHub();
  EXPECT_TRUE(shown(kBonus));
  EXPECT_EQ(notice(kDialogNotice), "") << "told once";
  launch(day(2024, 3, 7));
  returnToHub();
  EXPECT_EQ(notice(kDialogNotice), "") << "the new store reads fine";
}

// The notice says which trouble it is: every text it may show has all seven languages.
TEST_F(HomeStore, EveryNoticeTextIsTranslated) {
  launch(day(2024, 3, 7));
  for (int number : {kTextBusy, kTextUnsaved, kTextUnreadable})
    for (int language = 0; language < Languages::kCount; ++language) {
      const data* d = master()->table().Text.at(size_t(number)).get(language);
      ASSERT_NE(d, nullptr);
      EXPECT_FALSE(d->text.empty()) << number << " in language " << language;
    }
}

}  // namespace
}  // namespace gz::test
