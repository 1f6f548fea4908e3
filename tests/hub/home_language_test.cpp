// Localisation: the text table, the master's look-ups, the labels, the hub's language dialog.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hub/hub_fixture.h"

namespace gz::test {
namespace {

class HomeLanguage : public HubTest {
 protected:
  // The tests append /Panel/List/LangN to this path, where N is the language's index.
  static constexpr const char* kDialog = "Canvas/StartPage/Texts/LanguageDialog";
};

/// Every localised label under o (shown or not).
std::vector<LocalizeText*> labelsUnder(Object& o) {
  std::vector<LocalizeText*> out;
  // The flag includes inactive objects, without which labels in closed dialogs would be missed.
  o.getAllInChildren(out, true);
  return out;
}

// Activates o and everything below it, each parent before its children, so that no label stays
// hidden under an inactive parent when its own object is switched off and on.
void showAll(Object& o) {
  o.setActive(true);
  for (Object* c : o.children()) showAll(*c);
}

TEST_F(HomeLanguage, EveryLabelOfTheHubHasTextInEveryLanguage) {
  launch(day(2024, 3, 7));
  showAll(*find("Canvas"));  // dialogs and panels included
  const GameSettings& table = master()->table();
  // These lower bounds, here and on the labels, keep the loops from passing because the table or
  // the scene came up nearly empty.
  ASSERT_GE(table.Text.size(), 60u);
  std::vector<LocalizeText*> labels;
  for (Object* r : app->world().roots())
    for (LocalizeText* l : labelsUnder(*r)) labels.push_back(l);
  ASSERT_GT(labels.size(), 100u);
  for (int lang = 0; lang < Languages::kCount; ++lang) {
    master()->SetLanguage(lang);
    // Languages 2 and 3 are Chinese and Japanese, which are expected in a font of their own; the
    // other languages share one.
    const std::string font = lang == 2 || lang == 3 ? "WenQuanYiMicroHei" : "DejaVuSans";
    for (LocalizeText* l : labels) {
      ASSERT_GE(l->TextNumber, 0);
      ASSERT_LT(size_t(l->TextNumber), table.Text.size()) << l->object().path();
      // Re-enabling re-reads, which is how the hub refreshes a label.
      l->object().setActive(false);
      l->object().setActive(true);
      const Text* t = l->TextView.get();
      ASSERT_NE(t, nullptr) << l->object().path();
      EXPECT_FALSE(t->text.empty()) << l->object().path() << " in language " << lang;
      EXPECT_EQ(t->font, font) << l->object().path();
    }
  }
  // rfind with position 0 matches only at the start of the line, so a line that merely mentions an
  // error further on does not fail the test.
  for (const std::string& line : app->log().lines())
    EXPECT_EQ(line.rfind("error:", 0), std::string::npos) << line;
}

TEST_F(HomeLanguage, ChoosingJapaneseStoresItAndRefreshesTheStartPage) {
  launch(day(2024, 3, 7));
  runFor(0.25);
  ASSERT_TRUE(shown(kDialog));
  EXPECT_EQ(text("Canvas/StartPage/Texts/Title"), "Welcome to GazeHub");
  ASSERT_TRUE(tap(std::string(kDialog) + "/Panel/List/Lang3"));
  EXPECT_EQ(master()->Language, 3);
  // The choices exclude each other: turning Lang3 on has to turn the default Lang0 off.
  EXPECT_FALSE(find(std::string(kDialog) + "/Panel/List/Lang0")->get<Toggle>()->isOn);
  EXPECT_EQ(text("Canvas/StartPage/Texts/Title"), "GazeHubへようこそ");
  EXPECT_EQ(find("Canvas/StartPage/Texts/Title")->get<Text>()->font, "WenQuanYiMicroHei");
  EXPECT_EQ(text("Canvas/StartPage/ButtonContinue/Label"), "続ける");
  EXPECT_TRUE(shown(kDialog)) << "the refresh keeps the dialog open";
  // A label that was not shown reads the new language when it is next enabled.
  ASSERT_TRUE(tap("Canvas/StartPage/ButtonContinue"));
  EXPECT_EQ(text("Canvas/StartPage/Loading"), "読み込み中…");
  // Stored at once.
  launch(day(2024, 3, 7), false);
  // Read before openHub, so the value comes from what the earlier run stored and not from anything
  // the hub writes as it opens.
  EXPECT_EQ(prefs().getInt("language_index"), 3);
  openHub();
  EXPECT_EQ(master()->Language, 3);
}

// Changing the language refreshes the labels by enabling them again. The tap has closed the
// continue button, and the refresh must leave it closed although it carries a label too.
TEST_F(HomeLanguage, TheRefreshDoesNotBringBackAClosedContinueButton) {
  launch(day(2024, 3, 7));
  ASSERT_TRUE(tap("Canvas/StartPage/ButtonContinue"));
  home().OpenLanguageDialog();
  ASSERT_TRUE(tap(std::string(kDialog) + "/Panel/List/Lang4"));
  EXPECT_EQ(master()->Language, 4);
  EXPECT_FALSE(find("Canvas/StartPage/ButtonContinue")->activeSelf());
}

TEST_F(HomeLanguage, AStoredLanguageOutOfRangeGivesEmptyLabels) {
  launch(day(2024, 3, 7), false);
  // Written before the hub opens, because the language is taken from the preferences then. The
  // valid indices are 0 to 6.
  prefs().setInt("language_index", 9);
  openHub();
  // The stored value is neither clamped nor replaced: look-ups with it give an empty text and an
  // empty font name.
  EXPECT_EQ(master()->Language, 9);
  EXPECT_EQ(text("Canvas/StartPage/Texts/Title"), "");
  EXPECT_EQ(master()->GetFont(0), "");
  // Choosing an impossible language is refused, the stored one stays.
  master()->SetLanguage(-1);
  EXPECT_EQ(prefs().getInt("language_index"), 9);
  EXPECT_TRUE(logged("no language -1"));
}

TEST_F(HomeLanguage, ATextNumberBeyondTheTableIsReportedAndLeavesTheText) {
  launch(day(2024, 3, 7));
  Object* o = app->world().create("Stray", find("Canvas"));
  Text* t = o->add<Text>();
  // Added after the Text, which it finds on its own object and binds to.
  LocalizeText* l = o->add<LocalizeText>();
  EXPECT_EQ(l->TextView.get(), t) << "bound to the Text on the same object";
  l->TextNumber = 5000;
  t->text = "as in the scene";
  // Setting TextNumber changes nothing by itself; the label looks its text up when it is enabled,
  // so the object is switched off and on.
  o->setActive(false);
  o->setActive(true);
  EXPECT_EQ(t->text, "as in the scene");
  EXPECT_TRUE(logged("text number 5000 is not in the text table"));
}

TEST_F(HomeLanguage, TheRichKindsDriveTheirOwnTextComponents) {
  launch(day(2024, 3, 7));
  master()->SetLanguage(6);
  Object* world = app->world().create("Sign");
  TextMesh* mesh = world->add<TextMesh>();
  // No number is set, so the default one is used, which is the welcome text. It is read as soon as
  // the component is added.
  world->add<LocalizeTextPro>();
  EXPECT_EQ(mesh->text, "Добро пожаловать в GazeHub");
  EXPECT_EQ(mesh->font, "DejaVuSans");
  Object* ui = app->world().create("Rich", find("Canvas"));
  Text* t = ui->add<Text>();
  // Here the number is set after the component was added and has read its default text, hence the
  // switch off and on before the check.
  ui->add<LocalizeTextProUI>()->TextNumber = 4;
  ui->setActive(false);
  ui->setActive(true);
  EXPECT_EQ(t->text, "Продолжить");
}

struct TableCase {
  const char* name;
  std::string text;
  std::string error;  // expected part of the message; empty: parses
};

// One fonts line per language, seven in all. The names carry the language code, Fen and Aen for
// English, so that a test can tell which line a value came from.
std::string fonts() {
  std::string s;
  for (const char* c : GameSettings::codes())
    s += std::string("fonts ") + c + " F" + c + " A" + c + "\n";
  return s;
}
std::string entry(int n, const std::string& skip = "") {
  std::string s = "@" + std::to_string(n) + " label\n";
  for (const char* c : GameSettings::codes())
    if (c != skip) s += std::string(c) + ": text " + c + "\n";
  return s;
}

class HubTextTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(HubTextTable, ParsesOrNamesTheLineAndTheFault) {
  const TableCase& c = GetParam();
  GameSettings gs;
  std::istringstream in(c.text);
  std::string error;
  const bool ok = gs.parse(in, "t.txt", error);
  if (c.error.empty()) {
    EXPECT_TRUE(ok) << error;
  } else {
    EXPECT_FALSE(ok);
    // Only a part of the message has to match, so a case may leave out the file and line.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A failed parse leaves no entries behind, even when the ones before the fault were good.
    EXPECT_TRUE(gs.Text.empty());
  }
}

// A missing language is reported at its entry's header, missing fonts at the first entry. The
// limit on unused numbers is for the whole file: in GapsAddUp, 5000 after 0 skips 4999 numbers and
// 9000 skips another 3999. Each gap is within 8192, but the sum of 8998 is not, so the fault is
// named at the second one.
INSTANTIATE_TEST_SUITE_P(
    Hub, HubTextTable,
    ::testing::Values(
        TableCase{"Good", fonts() + entry(0) + "\n# note\n" + entry(1), ""},
        TableCase{"MissingLanguage", fonts() + entry(0) + entry(1, "ja"),
                  "t.txt:16: text 1 (\"label\") has no ja line"},
        TableCase{"GapsLeaveNumbersUnused", fonts() + entry(0) + entry(5), ""},
        TableCase{"NumbersOutOfOrder", fonts() + entry(0) + entry(3) + entry(2),
                  "t.txt:24: expected a text number from 4 up to 99999, found \"@2\""},
        TableCase{"NumberTooLarge", fonts() + entry(0) + entry(100000),
                  "expected a text number from 1 up to 99999, found \"@100000\""},
        // an unused number costs a whole entry: one short line once added 81 MB
        TableCase{"GapTooLarge", fonts() + entry(0) + entry(99999),
                  "t.txt:16: \"@99999\" leaves more than 8192 text numbers unused"},
        TableCase{"GapsAddUp", fonts() + entry(0) + entry(5000) + entry(9000),
                  "t.txt:24: \"@9000\" leaves more than 8192"},
        TableCase{"UnknownLanguage", fonts() + entry(0) + "pt: olá\n",
                  "t.txt:16: unknown language \"pt\""},
        TableCase{"TwiceOneLanguage", fonts() + entry(0) + "en: again\n", "second en line"},
        TableCase{"NoFontsForALanguage", "fonts en A B\n" + entry(0),
                  "t.txt:2: no fonts line for es"},
        TableCase{"TextBeforeEntry", fonts() + "en: stray\n", "before the first \"@0\""},
        TableCase{"BadEscape", fonts() + "@0 x\nen: a\\tb\n", "t.txt:9: bad escape"},
        TableCase{"NotUtf8", fonts() + "@0 x\nen: \xff\xfe\n", "t.txt:9: not valid UTF-8"},
        TableCase{"EmptyText", fonts() + "@0 x\nen:\n", "empty text for en"}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

TEST(HubTextTableEntries, FontsEscapesAndOverrides) {
  GameSettings gs;
  // In the file itself the English line holds a backslash with n and a doubled backslash, which
  // become a line break and a single backslash.
  std::istringstream in(fonts() + "@0 x\nen: one\\ntwo \\\\ three\nen.font: Special\n" +
                        "es: uno\nzh: 一\nja: 一\nde: eins\nfr: un\nru: один\n");
  std::string error;
  ASSERT_TRUE(gs.parse(in, "t.txt", error)) << error;
  ASSERT_EQ(gs.Text.size(), 1u);
  EXPECT_EQ(gs.Text[0].English.text, "one\ntwo \\ three");
  EXPECT_EQ(gs.Text[0].English.font, "Special");
  // en.font replaces the font name alone; the asset still comes from the fonts line.
  EXPECT_EQ(gs.Text[0].English.fontAsset, "Aen");
  EXPECT_EQ(gs.Text[0].Japanese.font, "Fja");
  // Seven languages give the indices 0 to 6, so 7 is the first one without a text.
  EXPECT_EQ(gs.Text[0].get(7), nullptr);
}

// Every app of a process shares one read of the table, so an edit must still reach the next
// app: the copy is kept only while the file keeps its size and change time.
TEST(HubTextTableShared, OneReadPerFileUntilTheFileChanges) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("gz-texts-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "t.txt").string();
  // The temporary stream is closed at the end of the statement, so the text is on file before the
  // next read.
  auto write = [&](const std::string& text) { std::ofstream(path, std::ios::trunc) << text; };
  std::string error;
  write(fonts() + entry(0) + entry(1));
  const auto first = GameSettings::shared(path, error);
  ASSERT_TRUE(first) << error;
  // Compares the pointers, not the contents: the second call must return the very same table.
  EXPECT_EQ(GameSettings::shared(path, error), first) << "read again though unchanged";

  write(fonts() + entry(0) + entry(2));  // the same size, a later change time
  // Both writes may fall within one tick of the file system's clock, and the size is equal, so the
  // time is moved on by hand to make the change visible.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
  const auto edited = GameSettings::shared(path, error);
  ASSERT_TRUE(edited) << error;
  // Entries 0 and 2 make three, since the unused number 1 keeps a place in the table.
  EXPECT_EQ(edited->Text.size(), 3u);
  EXPECT_EQ(first->Text.size(), 2u) << "an app holding the old copy keeps it";

  write(fonts() + "@0 x\nen: \xff\n");
  // A changed file that does not parse gives null and an error, not the last good copy.
  EXPECT_EQ(GameSettings::shared(path, error), nullptr);
  EXPECT_NE(error.find("t.txt:9: not valid UTF-8"), std::string::npos) << error;
  fs::remove_all(dir);
  EXPECT_EQ(GameSettings::shared(path, error), nullptr) << "a removed file is not served";
}

TEST_F(HomeLanguage, AMissingTextTableKeepsTheScenesTextsAndSaysSo) {
  // Removed before the launch, since the table is read while the app starts.
  std::filesystem::remove(dir.file("text/texts.txt"));
  launch(day(2024, 3, 7));
  EXPECT_TRUE(logged("cannot read the text table"));
  EXPECT_TRUE(shown(kStart)) << "the hub still starts";
}

}  // namespace
}  // namespace gz::test
