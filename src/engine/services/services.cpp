/*
 * Turns service calls into stderr text, date arithmetic, orientation-dependent sizes, recorded
 * URIs, JSON event lines and callbacks. The log passes strings back and forth between its kept
 * lines and a spare pool, so both draw on one stock of buffers. Dates travel as a plain struct
 * that the parser fills only after every check has passed. Events go to memory first, then to a
 * file if one is open, and a push token is stored so handlers may register before or after it is
 * issued.
 */
#include "engine/services/services.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <string>

namespace gz {

static std::string jsonEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  // Unsigned, so bytes of 0x80 and up (UTF-8 text) don't test as below 0x20 and are copied
  // unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

namespace {
constexpr size_t kSpareLines = 64;  // lines a stretch of play may log before any line is dropped
constexpr size_t kLineRoom = 96;    // characters each of them holds
}  // namespace

// Room for every kept line up front, and strings with room for the first lines of play.
Log::Log() {
  lines_.reserve(kKeep);
  spare_.reserve(kKeep);
  spare_.resize(kSpareLines);
  for (std::string& s : spare_) s.reserve(kLineRoom);
}

void Log::keep(std::string_view prefix, std::string_view line) {
  if (lines_.size() >= kKeep) {
    // The older half goes; its strings keep their room for the lines to come.
    const auto half = lines_.begin() + kKeep / 2;
    // Must come before the erase, which would free the buffers. At 2000 lines the oldest 1000 move
    // to the pool and 1000 stay, so this runs once per 1000 further lines.
    std::move(lines_.begin(), half, std::back_inserter(spare_));
    lines_.erase(lines_.begin(), half);
  }
  std::string s;
  if (!spare_.empty()) {
    s = std::move(spare_.back());
    spare_.pop_back();
  } else {
    s.reserve(kLineRoom);  // every kept string has the room, so a dropped one serves any line
  }
  // Assigning and appending reuse the string's buffer; building a new string here would allocate.
  s.assign(prefix);
  s.append(line);
  lines_.push_back(std::move(s));
}

void Log::info(std::string_view line) {
  // A view need not end in a zero byte, so the length is passed along with the pointer.
  if (!quiet_) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
  keep({}, line);
}

// Quiet hides progress, never a problem.
void Log::error(std::string_view line) {
  ++errors_;
  std::fprintf(stderr, "error: %.*s\n", int(line.size()), line.data());
  keep("error: ", line);
}

long daysFromCivil(const Date& d) {
  // Howard Hinnant's days-from-civil, shifted so 0001-01-01 is day 0.
  int y = d.year;
  const unsigned m = unsigned(d.month), dd = unsigned(d.day);
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before. For 0001-01-01, y becomes 0, doy is 306, and 306 - 719468 + 719162 gives 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + long(doe) - 719468 + 719162;
}

static bool isLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool parseDate(const std::string& text, Date& out) {
  // Exactly "dddd/dd/dd" (or with '-'): the app writes its dates that way.
  if (text.size() != 10) return false;
  // Checked ahead of sscanf, whose %d would also take leading spaces and signs.
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  int y = 0, m = 0, d = 0;
  char s1 = 0, s2 = 0;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d%n", &y, &s1, &m, &s2, &d, &consumed) != 5)
    return false;
  if (size_t(consumed) != text.size() || s1 != s2 || (s1 != '/' && s1 != '-')) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  // February has 29 days in 2024 and 2000, but 28 in 1900.
  const int maxDay = kDays[m - 1] + (m == 2 && isLeap(y) ? 1 : 0);
  if (d > maxDay) return false;
  out = Date{y, m, d};
  return true;
}

std::string formatDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
  return buf;
}

std::string formatShortDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d/%d/%04d", d.month, d.day, d.year);
  return buf;
}

Date Clock::today() const {
  if (hasOverride_) return override_;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

const char* orientationName(Orientation o) {
  switch (o) {
    case Orientation::Portrait:
      return "Portrait";
    case Orientation::LandscapeLeft:
      return "LandscapeLeft";
    case Orientation::LandscapeRight:
      return "LandscapeRight";
    case Orientation::PortraitUpsideDown:
      return "PortraitUpsideDown";
    case Orientation::AutoRotation:
      return "AutoRotation";
  }
  return "Portrait";
}

static bool isLandscape(Orientation o) {
  return o == Orientation::LandscapeLeft || o == Orientation::LandscapeRight;
}

int Screen::effectiveWidth() const {
  // Works whichever way round the sizes are stored: 720 and 1280 give 1280 in landscape, else 720.
  // AutoRotation counts as portrait.
  const int lo = width < height ? width : height, hi = width < height ? height : width;
  return isLandscape(orientation) ? hi : lo;
}

int Screen::effectiveHeight() const {
  const int lo = width < height ? width : height, hi = width < height ? height : width;
  return isLandscape(orientation) ? lo : hi;
}

bool Application::openUrl(const std::string& uri) {
  // An opener, when set, decides alone; the prefix test is only the default.
  const bool ok =
      opener ? opener(uri) : (uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0);
  if (ok) opened_.push_back(uri);
  return ok;
}

Analytics::~Analytics() {
  if (file_) std::fclose(file_);
}

bool Analytics::open(const std::string& path) {
  if (file_) std::fclose(file_);
  // If fopen fails the old file is already closed, and events are then kept in memory only.
  file_ = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
  return file_ != nullptr || path.empty();
}

void Analytics::logEvent(const std::string& name, const std::string& param,
                         const std::string& value) {
  events_.push_back({name, param, value});
  if (!file_) return;
  std::fprintf(file_, "{\"event\":\"%s\",\"params\":{\"%s\":\"%s\"}}\n", jsonEscape(name).c_str(),
               jsonEscape(param).c_str(), jsonEscape(value).c_str());
  // Flushed per event, so a later crash of the process doesn't lose lines still in the stdio
  // buffer.
  std::fflush(file_);
}

void Push::onTokenReceived(TokenHandler h) {
  // Called before the move below, which would leave h unusable.
  if (!token_.empty()) h(token_);
  tokenHandlers_.push_back(std::move(h));
}

void Push::onMessageReceived(MessageHandler h) {
  messageHandlers_.push_back(std::move(h));
}

void Push::clearSubscribers() {
  tokenHandlers_.clear();
  messageHandlers_.clear();
}

void Push::issueToken(const std::string& token) {
  token_ = token;
  for (auto& h : tokenHandlers_) h(token);
}

void Push::deliver(const std::string& from) {
  for (auto& h : messageHandlers_) h(from);
}

}  // namespace gz
