#include "engine/app.h"

#include <gtest/gtest.h>

#include "app/bench.h"
#include "engine/services/services.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

struct Flags {
  bool loaded = false;
  int count = 0;
};

TEST(App, ProcessStateBelongsToOneAppSoTwoCanRunSideBySide) {
  test::TempDir d1, d2;
  App a(d1.appOptions()), b(d2.appOptions());
  a.shared<Flags>().loaded = true;
  a.shared<Flags>().count = 3;
  EXPECT_FALSE(b.shared<Flags>().loaded);
  // The same address twice: the object is made once per App and then reused.
  EXPECT_EQ(&a.shared<Flags>(), &a.shared<Flags>());
  a.world().create("Only in a");
  EXPECT_EQ(b.world().find("Only in a"), nullptr);
  a.prefs().setInt("k", 1);
  EXPECT_EQ(b.prefs().getInt("k"), 0);
  a.frame(0.5f);
  EXPECT_DOUBLE_EQ(a.time().time, 0.5);
  EXPECT_DOUBLE_EQ(b.time().time, 0.0);
  // A fresh App is a fresh process: class-wide values start over, saved values do not.
  a.prefs().flush();
}

TEST(App, FreshAppStartsLikeANewProcess) {
  test::TempDir d;
  {
    // The inner scope destroys this App before the second opens the same directory. No flush is
    // called, so the value must be saved on destruction.
    App first(d.appOptions());
    first.shared<Flags>().loaded = true;
    first.prefs().setInt("G_2_GMS", 445);
  }
  App second(d.appOptions());
  EXPECT_FALSE(second.shared<Flags>().loaded);
  EXPECT_EQ(second.prefs().getInt("G_2_GMS"), 445) << "saved at normal exit";
}

TEST(App, DatesAndDayCounts) {
  Date d;
  ASSERT_TRUE(parseDate("2024/03/07", d));
  EXPECT_EQ(formatDate(d), "2024/03/07");
  // Dashes are accepted as well as slashes, and 2024 is a leap year, so February 29 is one day
  // before March 1.
  ASSERT_TRUE(parseDate("2024-02-29", d));
  Date e;
  ASSERT_TRUE(parseDate("2024/03/01", e));
  EXPECT_EQ(daysFromCivil(e) - daysFromCivil(d), 1);
  EXPECT_EQ(daysFromCivil(Date{1, 1, 1}), 0);
  // In order: no leap day, month 13, short year, trailing character, empty text, mixed separators.
  for (const char* bad : {"2023/02/29", "2024/13/01", "24/03/07", "2024/03/07x", "", "2024/03-07"})
    EXPECT_FALSE(parseDate(bad, d)) << bad;
  test::TempDir dir;
  AppOptions o = dir.appOptions();
  o.today = Date{2030, 1, 2};
  App app(o);
  EXPECT_EQ(formatDate(app.clock().today()), "2030/01/02");
}

// A line logged in play (a creature's arrival, say) allocates nothing, before and after the log
// drops its older half; the kept lines stay the newest, in order.
TEST(App, TheDebugLogKeepsItsNewestLinesWithoutAllocating) {
  Log log;
  log.setQuiet(true);
  const std::string line(40, '=');  // longer than any short-string buffer
  uint64_t allocs = allocCount();
  for (int i = 0; i < 20; ++i) log.info(line);
  EXPECT_EQ(allocCount() - allocs, 0u);
  for (size_t i = 0; i < Log::kKeep; ++i) log.info("line " + std::to_string(i));
  allocs = allocCount();
  for (int i = 0; i < 20; ++i) log.error(line);
  EXPECT_EQ(allocCount() - allocs, 0u);
  ASSERT_EQ(log.lines().size(), Log::kKeep / 2 + 40);
  EXPECT_EQ(log.lines()[log.lines().size() - 21], "line 1999");
  EXPECT_EQ(log.lines().back(), "error: " + line);
  EXPECT_EQ(log.errorCount(), 20u);
}

}  // namespace
}  // namespace gz
