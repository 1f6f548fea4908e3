/*
 * Keeps one master across scene loads and serves localised text from it. Awake() settles which
 * copy stays, loads its table and publishes it in the app's shared record, where the labels find
 * it. A lookup goes from text number to table entry to the current language. Labels pull their
 * font and string when enabled, so after SetLanguage() those already on show must be enabled again
 * to follow.
 */
#include "shared/all_master.h"

#include "engine/app.h"

namespace gz {

namespace {
// Lookups return references, so the empty results need storage that outlives the call.
const std::string kNone;
const GameSettings kNoTable;
}  // namespace

AllMasterShared& AllMaster::shared(App& app) {
  return app.shared<AllMasterShared>();
}

AllMaster* AllMaster::master(App& app) {
  return shared(app).master.get();
}

bool isFlatVariant(App& app) {
  const AllMaster* m = AllMaster::master(app);
  // Without a master the answer is false, the same as for SDK 0.
  return m && m->SDK == 1;
}

void AllMaster::Awake() {
  AllMasterShared& s = shared(app());
  // A master from an earlier hub start exists: it keeps the language, this copy goes. The live
  // check also covers a process that started in a game scene holding its own master.
  if (s.MasterLoaded || s.master) {
    world().destroy(&object());
    // The shared record still points at the first master, and this copy loads no table.
    return;
  }
  world().keepOnLoad(&object());
  Language = app().prefs().getInt(LANGUAGE);
  std::string error;
  const std::string path = app().assetDir() + "/text/" + GS + ".txt";
  // GS must be a bare file name. An empty name or one with a slash is refused before the load,
  // which leaves error empty, so the log names GS instead.
  if (GS.empty() || GS.find('/') != std::string::npos ||
      !(table_ = GameSettings::shared(path, error)))
    app().log().error(
        "AllMaster: " + (error.empty() ? "bad text table name \"" + GS + "\"" : error) +
        "; labels stay as the scene has them");
  // Published even when the table failed to load: language and SDK still work, and lookups return
  // empty strings.
  s.master = this;
}

const GameSettings& AllMaster::table() const {
  return table_ ? *table_ : kNoTable;
}

const data* AllMaster::entry(int text_number) const {
  const std::vector<Languages>& text = table().Text;
  if (text_number < 0 || size_t(text_number) >= text.size()) return nullptr;
  // Language is read at each lookup, so a change needs no reload of the table.
  return text[size_t(text_number)].get(Language);
}

const std::string& AllMaster::GetText(int text_number) const {
  const data* d = entry(text_number);
  return d ? d->text : kNone;
}

const std::string& AllMaster::GetFont(int text_number) const {
  const data* d = entry(text_number);
  return d ? d->font : kNone;
}

const std::string& AllMaster::GetFontAsset(int text_number) const {
  const data* d = entry(text_number);
  return d ? d->fontAsset : kNone;
}

void AllMaster::SetLanguage(int language) {
  if (language < 0 || language >= Languages::kCount) {
    app().log().error("AllMaster.SetLanguage: no language " + std::to_string(language) +
                      " (0..6); the stored language stays " + std::to_string(Language));
    return;
  }
  Language = language;
  app().prefs().setInt(LANGUAGE, language);
  app().prefs().flush();
}

void LocalizedLabel::OnEnable() {
  AllMaster* m = AllMaster::master(app());
  if (!m || m->table().Text.empty()) return;  // no table: the scene's own text stays
  const auto& table = m->table().Text;
  // A skipped number has no text in any language: as much a fault of the scene as one beyond.
  if (TextNumber < 0 || size_t(TextNumber) >= table.size() ||
      table[size_t(TextNumber)].English.text.empty()) {
    app().log().error(classInfo().name + " on " + object().path() + ": text number " +
                      std::to_string(TextNumber) + " is not in the text table (0.." +
                      std::to_string(table.size() - 1) + ", no skipped numbers)");
    return;
  }
  // The subclass chooses the font kind here and the view type in show(); the lookup itself is
  // common to all three.
  const std::string& font = richText() ? m->GetFontAsset(TextNumber) : m->GetFont(TextNumber);
  if (!show(font, m->GetText(TextNumber)))
    app().log().error(classInfo().name + " on " + object().path() + ": no text component to drive");
}

namespace {
// Copy-assignment keeps each string's buffer, so a refresh reuses the label's memory.
template <class T>
bool put(T* view, const std::string& font, const std::string& text) {
  // Text and TextMesh both have font and text fields, so one template serves both. False makes
  // OnEnable() log the missing view.
  if (!view) return false;
  view->font = font;
  view->text = text;
  return true;
}
}  // namespace

void LocalizeText::Awake() {
  // Preload() may have run this already; a view that is set is kept.
  if (!TextView) TextView = object().get<Text>();
}
bool LocalizeText::show(const std::string& font, const std::string& text) {
  return put(TextView.get(), font, text);
}
void LocalizeTextPro::Awake() {
  if (!TextView) TextView = object().get<TextMesh>();
}
bool LocalizeTextPro::show(const std::string& font, const std::string& text) {
  return put(TextView.get(), font, text);
}
void LocalizeTextProUI::Awake() {
  if (!TextView) TextView = object().get<Text>();
}
bool LocalizeTextProUI::show(const std::string& font, const std::string& text) {
  return put(TextView.get(), font, text);
}
void ShowHide::Show() {
  object().setActive(true);
}
void ShowHide::Hide() {
  object().setActive(false);
}

}  // namespace gz
