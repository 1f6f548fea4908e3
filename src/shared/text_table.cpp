/*
 * Reads the text table line by line into memory and hands out shared, read-only copies of it.
 * shared() goes through a per-file cache to load(), which opens the file and passes the stream to
 * parse(). parse() fills a local table and moves it into Text only once the last entry has been
 * checked, so a reader finds either a whole table or an empty one. Its errors name the source and
 * line. The language index ties everything together: get(), codes() and the arrays in parse() must
 * agree on it.
 */
#include "shared/text_table.h"

#include <fstream>
#include <istream>

#include "engine/core/file.h"

namespace gz {

const data* Languages::get(int language) const {
  switch (language) {
    case 0:
      return &English;
    case 1:
      return &Spanish;
    case 2:
      return &Chinese;
    case 3:
      return &Japanese;
    case 4:
      return &German;
    case 5:
      return &French;
    case 6:
      return &Russian;
    default:
      return nullptr;
  }
}

// Reuses the switch of the const overload, so the index order is kept in one place; casting const
// away is allowed because this object is not const here.
data* Languages::get(int language) {
  return const_cast<data*>(static_cast<const Languages*>(this)->get(language));
}

// The order must match the cases of Languages::get(): index 3 is "ja" here and Japanese there. A
// swap would file texts under the wrong language without any error.
const std::array<const char*, Languages::kCount>& GameSettings::codes() {
  static const std::array<const char*, Languages::kCount> kCodes = {"en", "es", "zh", "ja",
                                                                    "de", "fr", "ru"};
  return kCodes;
}

namespace {

// Matches the whole code, case included, so "EN" gives -1 just as an unknown code does.
int languageOf(const std::string& code) {
  const auto& codes = GameSettings::codes();
  for (int i = 0; i < Languages::kCount; ++i)
    if (code == codes[size_t(i)]) return i;
  return -1;
}

// Includes the carriage return because the file is read in binary, where Windows line ends leave
// one behind after getline.
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The lead byte tells how many continuation bytes follow, and each of those must start with the
// bits 10. For 0xC3 0xA9, 0xC3 >> 5 is 6, so one more byte is due, and 0xA9 >> 6 is 2, so it
// passes.
bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra;
    if (c < 0x80)
      extra = 0;
    else if ((c >> 5) == 0x6)
      extra = 1;
    else if ((c >> 4) == 0xe)
      extra = 2;
    else if ((c >> 3) == 0x1e)
      extra = 3;
    else
      return false;
    // i + extra is the index of the sequence's last byte, so this check must come before the loop
    // that reads up to it.
    if (i + size_t(extra) >= s.size() && extra > 0) return false;  // cut short
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + size_t(k)]) >> 6) != 0x2) return false;
    i += size_t(extra) + 1;
  }
  return true;
}

/// Turns the two escapes into characters; false on any other backslash sequence.
bool unescape(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (i + 1 >= in.size()) return false;
    // Steps past the second character as well, so an escaped backslash followed by n yields a
    // backslash and an n, not a line break.
    const char n = in[++i];
    if (n == 'n')
      out += '\n';
    else if (n == '\\')
      out += '\\';
    else
      return false;
  }
  return true;
}

}  // namespace

bool GameSettings::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Text.clear();
    error = "cannot read the text table " + path;
    return false;
  }
  return parse(in, path, error);
}

std::shared_ptr<const GameSettings> GameSettings::shared(const std::string& path,
                                                         std::string& error) {
  // A table with why it could not be read, so a bad file gives its error each time it is asked.
  struct Read {
    GameSettings table;
    std::string error;
    bool ok = false;
  };
  static KeptByFile<Read> kept(8);
  const std::shared_ptr<const Read> read = kept.get(path, path, [&] {
    auto r = std::make_shared<Read>();
    r->ok = r->table.load(path, r->error);
    return r;
  });
  if (!read->ok) {
    error = read->error;
    return nullptr;
  }
  // The returned pointer aims at the table but shares ownership of the whole Read, so the table
  // outlives its place in the cache for as long as a caller holds it.
  return std::shared_ptr<const GameSettings>(read, &read->table);
}

bool GameSettings::parse(std::istream& in, const std::string& name, std::string& error) {
  std::vector<Languages> table;
  std::array<std::string, Languages::kCount> fonts, fontAssets;
  std::array<bool, Languages::kCount> hasFonts{}, seen{};
  std::string label;
  constexpr size_t kMaxUnusedNumbers = 8192;
  size_t unused = 0;
  int openLine = 0;
  int lineNo = 0;
  // Returns false so that each error path can clear the table, set the message and leave in one
  // statement.
  auto fail = [&](int line, const std::string& what) {
    Text.clear();
    error = name + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  // Checks that the open entry has every language.
  auto closeEntry = [&]() -> std::string {
    // seen describes only the entry opened last, whose number is table.size() - 1; numbers skipped
    // before it are not checked.
    if (table.empty()) return "";
    for (int i = 0; i < Languages::kCount; ++i)
      if (!seen[size_t(i)])
        return "text " + std::to_string(table.size() - 1) + " (\"" + label + "\") has no " +
               codes()[size_t(i)] + " line";
    return "";
  };

  std::string line, text;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!validUtf8(line)) return fail(lineNo, "not valid UTF-8");
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;

    if (t.rfind("fonts ", 0) == 0) {
      if (!table.empty()) return fail(lineNo, "fonts lines come before the first entry");
      std::string rest = trim(t.substr(6));
      // Exactly two single spaces are accepted, so font names cannot contain one. In "en F A" a is
      // 2 and b is 4, which gives the font "F" and the asset "A".
      const size_t a = rest.find(' ');
      const size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
      if (b == std::string::npos || rest.find(' ', b + 1) != std::string::npos)
        return fail(lineNo, "expected \"fonts <lang> <font> <fontAsset>\"");
      const int lang = languageOf(rest.substr(0, a));
      if (lang < 0) return fail(lineNo, "unknown language \"" + rest.substr(0, a) + "\"");
      if (hasFonts[size_t(lang)]) return fail(lineNo, "second fonts line for " + rest.substr(0, a));
      hasFonts[size_t(lang)] = true;
      fonts[size_t(lang)] = rest.substr(a + 1, b - a - 1);
      fontAssets[size_t(lang)] = rest.substr(b + 1);
      continue;
    }

    if (t[0] == '@') {
      // The previous entry can only be judged complete once the next one begins; the error points
      // at the line that opened it.
      if (std::string e = closeEntry(); !e.empty()) return fail(openLine, e);
      if (table.empty())
        for (int i = 0; i < Languages::kCount; ++i)
          if (!hasFonts[size_t(i)])
            return fail(lineNo, std::string("no fonts line for ") + codes()[size_t(i)]);
      const size_t sp = t.find(' ');
      const std::string num = t.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
      // Numbers increase; a gap leaves numbers unused (empty in every language), so that each
      // game can keep a block of numbers of its own.
      size_t number = 0;
      // At most five digits are let through, so the stoul below can neither throw nor overflow.
      bool digits = !num.empty() && num.size() <= 5;
      for (char ch : num) digits = digits && ch >= '0' && ch <= '9';
      if (digits) number = size_t(std::stoul(num));
      // After "@3" the table holds 4 entries, so a second "@3" is refused and "@4" is the lowest
      // number accepted.
      if (!digits || number < table.size())
        return fail(lineNo, "expected a text number from " + std::to_string(table.size()) +
                                " up to 99999, found \"@" + num + "\"");
      // Each unused number costs a whole entry in memory, so the table skips a bounded
      // number of them in all: one line cannot ask for tens of megabytes.
      unused += number - table.size();
      // The count runs over the whole file: "@0" followed by "@100" adds 100 - 1 = 99. It is
      // checked before the resize, so a refused number allocates no entries.
      if (unused > kMaxUnusedNumbers)
        return fail(lineNo, "\"@" + num + "\" leaves more than " +
                                std::to_string(kMaxUnusedNumbers) +
                                " text numbers unused in the table");
      label = sp == std::string::npos ? "" : trim(t.substr(sp + 1));
      openLine = lineNo;
      seen.fill(false);
      const size_t first = table.size();
      table.resize(number + 1);
      // Skipped numbers get the default fonts too and keep an empty text. Defaults are copied in
      // at this point, which is why fonts lines must all come earlier.
      for (size_t n = first; n < table.size(); ++n)
        for (int i = 0; i < Languages::kCount; ++i) {
          data* d = table[n].get(i);
          d->font = fonts[size_t(i)];
          d->fontAsset = fontAssets[size_t(i)];
        }
      continue;
    }

    const size_t colon = t.find(':');
    if (colon == std::string::npos) return fail(lineNo, "expected \"<lang>: <text>\"");
    if (table.empty()) return fail(lineNo, "a text line before the first \"@0\" entry");
    std::string key = t.substr(0, colon);
    std::string field = "text";
    if (const size_t dot = key.find('.'); dot != std::string::npos) {
      field = key.substr(dot + 1);
      key = key.substr(0, dot);
      if (field != "font" && field != "fontAsset")
        return fail(lineNo, "unknown field \"" + field + "\" (font or fontAsset)");
    }
    const int lang = languageOf(key);
    if (lang < 0) return fail(lineNo, "unknown language \"" + key + "\"");
    // One optional space after the colon; the rest of the line is the value as written.
    std::string value = line.substr(line.find(':') + 1);
    // The value comes from the untrimmed line, so of two spaces after the colon the second stays
    // in the text. Trailing spaces are dropped, and later colons belong to the value.
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    if (value.empty()) return fail(lineNo, "empty " + field + " for " + key);
    data* d = table.back().get(lang);
    if (field == "text") {
      if (seen[size_t(lang)]) return fail(lineNo, "second " + key + " line in this entry");
      if (!unescape(value, text)) return fail(lineNo, "bad escape (only \\n and \\\\)");
      seen[size_t(lang)] = true;
      d->text = text;
    } else if (field == "font") {
      // Replaces the default for this entry and language only; it may stand before or after the
      // text line.
      d->font = value;
    } else {
      d->fontAsset = value;
    }
  }
  // No "@" line follows the last entry, so it is checked here. A file without entries passes and
  // gives an empty table.
  if (std::string e = closeEntry(); !e.empty()) return fail(openLine, e);
  Text = std::move(table);
  error.clear();
  return true;
}

}  // namespace gz
