// The wallet's stored form: shown + offset, and 0 for a wallet never set.
#include "shared/wallet.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/temp_dir.h"

namespace gz {
namespace {

// Pins the wallet's stored form: shown gems are the stored integer minus 420, a never-set store
// reads as empty without being written, and opening it writes that empty value.
TEST(Wallet, ShownGemsOfStoredValues) {
  struct Case {
    // INT_MIN + 1 minus 420 would overflow, so the expected result is held at INT_MIN.
    int stored, shown;
  } cases[] = {{420, 0}, {445, 25}, {0, -420}, {INT_MIN + 1, INT_MIN}, {INT_MAX, INT_MAX - 420}};
  for (const Case& c : cases) EXPECT_EQ(Wallet::shown(c.stored), c.shown) << c.stored;
}

TEST(Wallet, ANeverSetWalletReadsEmptyAndOpenWritesItDurably) {
  test::TempDir dir;
  const std::string path = dir.file("prefs.sqlite");
  {
    Prefs p;
    ASSERT_TRUE(p.open(path));
    EXPECT_EQ(Wallet::read(p), Wallet::kEmpty);
    EXPECT_EQ(p.getInt(saved::GEMS), 0) << "read leaves a never-set wallet unwritten";
    EXPECT_EQ(Wallet::open(p), Wallet::kEmpty);
    EXPECT_EQ(p.getInt(saved::GEMS), Wallet::kEmpty);
    Wallet::save(p, 470);
    EXPECT_EQ(Wallet::open(p), 470) << "a set wallet opens as stored";
  }
  // The first Prefs is destroyed by now, so 470 has to come from the file.
  Prefs again;
  ASSERT_TRUE(again.open(path));
  EXPECT_EQ(Wallet::read(again), 470);
}

}  // namespace
}  // namespace gz
