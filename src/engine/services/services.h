// Platform services the gameplay calls: debug log, local date, screen, application,
// analytics and push messaging. All main-thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gz {

/// The debug log: information lines to stderr (unless quiet), error lines to stderr always, and
/// both to the run's log.
class Log {
 public:
  Log();
  /// A line taken as a view, so a literal makes no string of its own.
  void info(std::string_view line);
  void error(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }
  /// Error lines logged so far (kept lines are capped; this count is not).
  uint64_t errorCount() const { return errors_; }
  void setQuiet(bool q) { quiet_ = q; }
  /// At most this many lines are kept for the dump; older ones are dropped.
  static constexpr size_t kKeep = 2000;

 private:
  void keep(std::string_view prefix, std::string_view line);

  std::vector<std::string> lines_;
  // Strings kept for their room: some made up front, then those of dropped lines. A line in play
  // is copied into one of them, so it allocates nothing unless it outgrows the room.
  std::vector<std::string> spare_;
  uint64_t errors_ = 0;
  bool quiet_ = false;
};

/// A calendar date.
struct Date {
  int year = 1, month = 1, day = 1;
  friend bool operator==(const Date&, const Date&) = default;
};
/// Days from 0001-01-01 (proleptic Gregorian); differences give whole days.
long daysFromCivil(const Date& d);
/// Parses "yyyy/MM/dd" or "yyyy-MM-dd"; false when malformed or not a real date.
bool parseDate(const std::string& text, Date& out);
/// "yyyy/MM/dd".
std::string formatDate(const Date& d);
/// The short date of the current culture; here the invariant "M/d/yyyy".
std::string formatShortDate(const Date& d);

/// The local calendar, overridable for tests (--today).
class Clock {
 public:
  /// Today's local date: the override when set, else the system's local date.
  Date today() const;
  void setToday(const Date& d) { override_ = d, hasOverride_ = true; }
  void clearToday() { hasOverride_ = false; }

 private:
  Date override_;
  bool hasOverride_ = false;
};

enum class Orientation {
  Portrait,
  LandscapeLeft,
  LandscapeRight,
  PortraitUpsideDown,
  AutoRotation
};
const char* orientationName(Orientation o);

/// Screen settings gameplay sets; the window front end follows them.
struct Screen {
  Orientation orientation = Orientation::Portrait;
  int sleepTimeout = -2;  ///< -1 never sleep, -2 system setting
  float brightness = 1;
  int width = 720, height = 1280;
  int effectiveWidth() const;
  int effectiveHeight() const;
};

/// Application-level calls.
class Application {
 public:
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  /// Opens a URI. Returns false when nothing can open it (the caller decides what to do then);
  /// opened URIs are recorded for dumps.
  bool openUrl(const std::string& uri);
  /// URIs opened so far (for tests and dumps).
  const std::vector<std::string>& openedUrls() const { return opened_; }
  /// Which schemes can be opened; the headless default opens only http(s).
  std::function<bool(const std::string&)> opener;

 private:
  bool quitRequested_ = false;
  std::vector<std::string> opened_;
};

/// Analytics: one named event with one text parameter, appended as a JSON line to a file.
class Analytics {
 public:
  ~Analytics();
  /// Opens (appends to) the event file; empty path keeps events in memory only.
  bool open(const std::string& path);
  void logEvent(const std::string& name, const std::string& param, const std::string& value);
  struct Event {
    std::string name, param, value;
  };
  const std::vector<Event>& events() const { return events_; }
  /// Forgets the events kept in memory (the file keeps what it was given).
  void clearEvents() { events_.clear(); }

 private:
  std::FILE* file_ = nullptr;
  std::vector<Event> events_;
};

/// Push messaging: a local service that issues a token and delivers messages to subscribers.
class Push {
 public:
  using TokenHandler = std::function<void(const std::string& token)>;
  using MessageHandler = std::function<void(const std::string& from)>;
  /// Subscribers get the token at once when it was already issued.
  void onTokenReceived(TokenHandler h);
  void onMessageReceived(MessageHandler h);
  void clearSubscribers();
  /// Issues a registration token to every subscriber.
  void issueToken(const std::string& token);
  /// Delivers a message from sender to every subscriber.
  void deliver(const std::string& from);

 private:
  std::vector<TokenHandler> tokenHandlers_;
  std::vector<MessageHandler> messageHandlers_;
  std::string token_;
};

}  // namespace gz
