// The hub's text table: per text number and per language, the string and the fonts to draw it
// with. It is a data asset of its own (assets/text/<name>.txt) in a small line format, so that
// translators can edit it without touching a scene:
//
//   # a comment; blank lines are ignored
//   fonts <lang> <font> <fontAsset>    default fonts of a language; one line per language,
//                                      before the first entry
//   @<number> <label>                  opens a text number; numbers increase (0 first, at most
//                                      99999); skipped numbers are unused and empty, so each
//                                      game keeps a block of its own; the label is for people
//   <lang>: <text>                     the text in one language ("\n" breaks the line, "\\" is a
//                                      backslash); every entry has all seven languages
//   <lang>.font: <font>                optional: this entry's font in that language
//   <lang>.fontAsset: <fontAsset>      optional: the same for rich text
//
// Languages, in index order: en es zh ja de fr ru.
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace gz {

/// One string with the fonts to draw it: font for plain UI text, fontAsset for rich text.
struct data {
  std::string font;
  std::string fontAsset;
  std::string text;
};

/// One text number in the seven languages, in language-index order.
struct Languages {
  static constexpr int kCount = 7;
  data English, Spanish, Chinese, Japanese, German, French, Russian;
  /// The entry of language 0..6; null outside.
  const data* get(int language) const;
  data* get(int language);
};

/// The whole table, indexed by text number.
struct GameSettings {
  std::vector<Languages> Text;

  /// Language codes in index order ("en", "es", ...).
  static const std::array<const char*, Languages::kCount>& codes();
  /// Reads the table from path; on failure returns false with "file:line: what" in error and
  /// leaves the table empty.
  bool load(const std::string& path, std::string& error);
  /// Same from a stream; name is used in messages.
  bool parse(std::istream& in, const std::string& name, std::string& error);
  /// The table at path, read once per process and shared by every app of it (a test's, the
  /// soak's, a fuzzer's) while the file keeps its size and change time; null with the error of
  /// load() when it cannot be read. Thread-safe.
  static std::shared_ptr<const GameSettings> shared(const std::string& path, std::string& error);
};

}  // namespace gz
