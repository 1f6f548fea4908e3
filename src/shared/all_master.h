// The persistent master object and the three localised-label components.
//
// AllMaster lives in the hub scene and survives scene loads: the first one made in a process
// stays, later copies (every return to the hub makes one) discard themselves. It holds the
// interface language, the variant flag of the loaded game scene and the text table.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "shared/saved_keys.h"
#include "shared/text_table.h"

namespace gz {

class AllMaster;

/// AllMaster's class-wide values, kept for the life of the process (App::shared).
struct AllMasterShared {
  bool MasterLoaded = false;  ///< the hub has started once in this process
  Ref<AllMaster> master;      ///< the live master object
};

class AllMaster : public Component {
 public:
  static constexpr const char* LANGUAGE = saved::LANGUAGE;

  std::string GS = "texts";  ///< text table asset: <assets>/text/<GS>.txt
  int Language = 0;          ///< interface language 0..6 (en es zh ja de fr ru)
  int SDK = 0;               ///< variant of the loaded game scene: 1 flat, 0 stereo or island

  void Awake() override;

  /// The string of text_number in the current language; empty outside the table or 0..6.
  const std::string& GetText(int text_number) const;
  /// The plain-text font of the same entry; empty (none) outside.
  const std::string& GetFont(int text_number) const;
  /// The rich-text font of the same entry; empty (none) outside.
  const std::string& GetFontAsset(int text_number) const;
  /// Sets and stores the language at once. An index outside 0..6 is refused and logged.
  void SetLanguage(int language);

  const GameSettings& table() const;

  /// Class-wide state of this process.
  static AllMasterShared& shared(App& app);
  /// The live master, or null when no scene has made one yet.
  static AllMaster* master(App& app);

  GZ_REFLECT(AllMaster, Component, GS, Language, SDK, SetLanguage)

 private:
  const data* entry(int text_number) const;
  std::shared_ptr<const GameSettings> table_;  // the process's copy of the file (shared())
};

/// True when the running scene is the flat variant (AllMaster SDK 1).
bool isFlatVariant(App& app);

/// Shared shape of the localised labels: on every enable, put the looked-up font and string of
/// TextNumber into the label's TextView (the text component on the same object unless the
/// scene names another).
class LocalizedLabel : public Component {
 public:
  int TextNumber = 0;

  void OnEnable() override;
  /// A hidden label takes its text at load, so showing it later reuses the text's storage.
  void Preload() override {
    Awake();  // finds its text view, as it will when woken
    OnEnable();
  }
  GZ_REFLECT(LocalizedLabel, Component, TextNumber)

 protected:
  /// True for the rich-text kinds, which take the entry's fontAsset.
  virtual bool richText() const = 0;
  /// Puts font and text into the driven component; false when there is none.
  virtual bool show(const std::string& font, const std::string& text) = 0;
};

/// Drives a plain UI text with the entry's font.
class LocalizeText : public LocalizedLabel {
 public:
  Ref<Text> TextView;
  void Awake() override;
  GZ_REFLECT(LocalizeText, LocalizedLabel, TextView)

 protected:
  bool richText() const override { return false; }
  bool show(const std::string& font, const std::string& text) override;
};

/// Drives a rich text shown in the 3D scene with the entry's fontAsset.
class LocalizeTextPro : public LocalizedLabel {
 public:
  Ref<TextMesh> TextView;
  void Awake() override;
  GZ_REFLECT(LocalizeTextPro, LocalizedLabel, TextView)

 protected:
  bool richText() const override { return true; }
  bool show(const std::string& font, const std::string& text) override;
};

/// Drives a rich UI text with the entry's fontAsset.
class LocalizeTextProUI : public LocalizedLabel {
 public:
  Ref<Text> TextView;
  void Awake() override;
  GZ_REFLECT(LocalizeTextProUI, LocalizedLabel, TextView)

 protected:
  bool richText() const override { return true; }
  bool show(const std::string& font, const std::string& text) override;
};

/// Lets scene controls open and close an object (dialogs, hints) by name: bound as
/// "path#ShowHide.Show" or ".Hide", acting on the object that carries it.
class ShowHide : public Component {
 public:
  void Show();
  void Hide();
  GZ_REFLECT(ShowHide, Component, Show, Hide)
};

}  // namespace gz
