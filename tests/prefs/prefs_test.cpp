// Values, types, ordering and locations of the preference store.
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "engine/services/services.h"
#include "prefs_fixture.h"

namespace gz::test {
namespace {

using Type = Prefs::Type;

// Values are described once as a table of Case and pushed through the store by two helpers:
// writeAll() sets each case, and expectHolds() reads it back through every getter and through
// all(). The tests run that pair on a store backed by a file, on one whose open failed, and after
// closing and reopening. A Case fills just the field of its own type. The last fixture leaves
// values aside and checks which directory the environment variables select, restoring them
// afterwards.
struct Case {
  std::string key;
  Type type;
  // Fields that do not belong to the type keep these defaults, and expectHolds() compares them
  // too: an Int entry from all() must have f 0 and an empty s.
  int32_t i = 0;
  float f = 0;
  std::string s;
};

Case intCase(std::string key, int32_t v) {
  return {std::move(key), Type::Int, v};
}
// The fields are given in order, so the 0 fills i and v lands in f.
Case floatCase(std::string key, float v) {
  return {std::move(key), Type::Float, 0, v};
}
Case stringCase(std::string key, std::string v) {
  return {std::move(key), Type::String, 0, 0, std::move(v)};
}

// Keys that would break spliced SQL or a naive encoding, and values at the edges of each type.
std::vector<Case> valueCases() {
  const float inf = std::numeric_limits<float>::infinity();
  // Keys must differ from one another, because each write replaces the value under its key. The
  // "nul" value passes its length of 3, since a bare char pointer would end at the zero byte and
  // give "a".
  return {
      intCase("", 5),
      intCase("x'); DROP TABLE prefs;--", 1),
      intCase("min", std::numeric_limits<int32_t>::min()),
      intCase("max", std::numeric_limits<int32_t>::max()),
      intCase("zero", 0),
      floatCase("a\"b;c", 0.1f),
      floatCase("negzero", -0.0f),
      floatCase("inf", inf),
      floatCase("-inf", -inf),
      floatCase("denormal", std::numeric_limits<float>::denorm_min()),
      floatCase("nan", std::numeric_limits<float>::quiet_NaN()),
      floatCase("big", std::numeric_limits<float>::max()),
      stringCase("ключ", "значение"),
      stringCase("日本語 🎮", "値 🎮"),
      stringCase("%_*?[]", "it's \"quoted\"; DROP TABLE prefs;--"),
      stringCase("empty", ""),
      stringCase("nul", std::string("a\0b", 3)),
      stringCase(std::string(1000, 'k'), std::string(100000, 'v')),
  };
}

// Plain == would fail here twice: NaN never equals itself, and -0.0 equals 0.0. Any NaN matches
// any other, whatever its bits.
bool sameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;  // tells -0.0 from 0.0
}

// Each case reads back as written and as absent through the other two types; all() lists
// exactly the cases, sorted by key bytes.
void expectHolds(const Prefs& p, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("key \"" + c.key.substr(0, 40) + "\"");
    EXPECT_EQ(p.getInt(c.key), c.type == Type::Int ? c.i : 0);
    EXPECT_TRUE(sameFloat(p.getFloat(c.key), c.type == Type::Float ? c.f : 0.0f))
        << p.getFloat(c.key);
    EXPECT_EQ(p.getString(c.key), c.type == Type::String ? c.s : "");
    // Starts with text in it, so a readString() that leaves its output alone for an absent key is
    // caught.
    std::string read = "left over from an earlier read";
    p.readString(c.key, read);
    EXPECT_EQ(read, c.type == Type::String ? c.s : "");
  }
  // std::string orders by unsigned bytes, so the empty key comes first and the Cyrillic and
  // Japanese keys follow the ASCII ones. A key listed twice would keep just its last case.
  std::map<std::string, const Case*> sorted;
  for (const Case& c : cases) sorted[c.key] = &c;
  const std::vector<Prefs::Entry> all = p.all();
  // Equal sizes keep the iterator below from running past the end. A failure leaves this function
  // but not the calling test.
  ASSERT_EQ(all.size(), sorted.size());
  auto it = sorted.begin();
  for (const Prefs::Entry& e : all) {
    const Case& c = *(it++)->second;
    EXPECT_EQ(e.key, c.key);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.i, c.i);
    EXPECT_TRUE(sameFloat(e.f, c.f)) << e.key;
    EXPECT_EQ(e.s, c.s);
  }
}

// Does not flush, so a check straight afterwards also covers values not yet saved.
void writeAll(Prefs& p, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    switch (c.type) {
      case Type::Int:
        p.setInt(c.key, c.i);
        break;
      case Type::Float:
        p.setFloat(c.key, c.f);
        break;
      case Type::String:
        p.setString(c.key, c.s);
        break;
    }
  }
}

class PrefsTest : public PrefsDirTest {
 protected:
  Log log_;
  void SetUp() override {
    PrefsDirTest::SetUp();
    log_.setQuiet(true);
  }
};

TEST_F(PrefsTest, ValuesRoundTripAndSurviveReopen) {
  const std::vector<Case> cases = valueCases();
  {
    Prefs p;
    ASSERT_TRUE(p.open(path_, &log_));
    // Reading an absent key gives the type's default and must not create it: all() is still empty
    // after these reads.
    for (const Case& c : cases) {
      EXPECT_EQ(p.getInt(c.key), 0);
      EXPECT_EQ(p.getFloat(c.key), 0.0f);
      EXPECT_EQ(p.getString(c.key), "");
    }
    EXPECT_TRUE(p.all().empty());
    writeAll(p, cases);
    expectHolds(p, cases);
    // No flush() came before, so closing has to save every case.
    p.close();
    EXPECT_FALSE(p.isOpen());
  }
  EXPECT_EQ(integrityCheck(path_), "ok");
  Prefs p;
  ASSERT_TRUE(p.open(path_, &log_));
  EXPECT_TRUE(p.movedAside().empty());
  expectHolds(p, cases);
  EXPECT_TRUE(log_.lines().empty()) << log_.lines().front();
}

TEST_F(PrefsTest, StoreThatCannotBeOpenedKeepsValuesInMemory) {
  // Two directory levels are missing; the last check shows that the store did not create them.
  const std::string path = dir_ + "/missing/dir/prefs.sqlite";
  Prefs p;
  EXPECT_FALSE(p.open(path, &log_));
  EXPECT_FALSE(p.isOpen());
  EXPECT_EQ(p.path(), path);
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find(path), std::string::npos) << log_.lines()[0];

  const std::vector<Case> cases = valueCases();
  writeAll(p, cases);
  expectHolds(p, cases);
  // There is no file to write to, and the flush must not drop the values held in memory.
  p.flush();
  expectHolds(p, cases);
  EXPECT_FALSE(fileExists(dir_ + "/missing"));
}

// A key has one type at a time, in the file and in memory alike.
TEST_F(PrefsTest, WritingAnotherTypeReplacesTheKey) {
  Prefs stored, inMemory;
  ASSERT_TRUE(stored.open(path_, &log_));
  ASSERT_FALSE(inMemory.open(dir_ + "/no/such/dir/p.sqlite", &log_));
  // The same steps run on both stores. Each expectHolds() with one case also demands exactly one
  // entry, so a value left under the old type would fail the size check.
  for (Prefs* p : {&stored, &inMemory}) {
    SCOPED_TRACE(p->isOpen() ? "file" : "memory");
    p->setInt("k", 5);
    p->setInt("k", 6);
    expectHolds(*p, {intCase("k", 6)});
    p->setFloat("k", 1.5f);
    expectHolds(*p, {floatCase("k", 1.5f)});
    p->setString("k", "s");
    expectHolds(*p, {stringCase("k", "s")});
    p->setInt("k", -3);
    expectHolds(*p, {intCase("k", -3)});
  }
  stored.setString("k", "last");
  stored.close();
  // Reopening reads the file again, showing that the last type replaced the earlier ones there as
  // well.
  ASSERT_TRUE(stored.open(path_, &log_));
  expectHolds(stored, {stringCase("k", "last")});
}

TEST_F(PrefsTest, DestructorSavesUnflushedWrites) {
  {
    Prefs p;
    ASSERT_TRUE(p.open(path_, &log_));
    p.setInt("level", 3);
    p.flush();
    // Set after the flush, so it reaches the file only if the destructor saves it.
    p.setString("name", "after flush");
  }
  Prefs p;
  ASSERT_TRUE(p.open(path_, &log_));
  expectHolds(p, {intCase("level", 3), stringCase("name", "after flush")});
}

TEST_F(PrefsTest, ReopeningAnotherPathStartsFromThatFile) {
  Prefs p;
  ASSERT_TRUE(p.open(path_, &log_));
  p.setInt("a", 1);
  // Opens over a store still in use, with no flush or close: "a" must be saved to the first file
  // and must not appear in the second.
  ASSERT_TRUE(p.open(dir_ + "/other.sqlite", &log_));
  EXPECT_TRUE(p.all().empty());
  p.setInt("b", 2);
  ASSERT_TRUE(p.open(path_, &log_));
  // Finding "a" alone shows that it was saved on the switch and that "b" stayed in the other file.
  expectHolds(p, {intCase("a", 1)});
}

class DataDirectoryTest : public PrefsDirTest {
 protected:
  void SetUp() override {
    PrefsDirTest::SetUp();
    // The environment belongs to the whole process, so it is put back for later tests. A variable
    // that was not set gets no entry, which tells TearDown() to unset it.
    for (const char* name : {"XDG_DATA_HOME", "HOME"})
      if (const char* v = std::getenv(name)) saved_[name] = v;
  }
  void TearDown() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const auto it = saved_.find(name);
      if (it != saved_.end())
        setenv(name, it->second.c_str(), 1);
      else
        unsetenv(name);
    }
    PrefsDirTest::TearDown();
  }
  std::map<std::string, std::string> saved_;
};

TEST_F(DataDirectoryTest, FollowsXdgDataHomeThenHome) {
  struct Row {
    const char* name;
    std::optional<std::string> xdg;  // relative to the scratch dir when it starts with '/'
    std::string expected;
  };
  const Row rows[] = {
      {"xdg", "/xdg", "/xdg/gazehub"},
      {"xdg with trailing slash", "/xdg2/", "/xdg2/gazehub"},
      {"unset", std::nullopt, "/home/.local/share/gazehub"},
      {"empty", "", "/home/.local/share/gazehub"},
      {"relative is ignored", "rel/data", "/home/.local/share/gazehub"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    // No value means unset, which differs from set but empty. Only values starting with '/' get
    // the scratch directory in front: "/xdg2/" is placed under dir_, while "rel/data" and "" are
    // passed as they are.
    if (!row.xdg)
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME",
             (row.xdg->empty() || row.xdg->front() != '/' ? *row.xdg : dir_ + *row.xdg).c_str(), 1);
    const std::string dir = dataDirectory();
    EXPECT_EQ(dir, dir_ + row.expected);
    // dataDirectory() also creates the directory it names, missing parents included.
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(Prefs::defaultPath(), dir + "/prefs.sqlite");
  }
  // The ignored relative value must not leave a directory under the working directory either.
  EXPECT_FALSE(fileExists("rel"));
}

}  // namespace
}  // namespace gz::test
