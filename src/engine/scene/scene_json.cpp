// Reading JSON text and plain values from it without exceptions, crashes or silent wraps.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "engine/scene/scene_node.h"

namespace gz {

using nlohmann::json;

namespace {

void placeAt(const std::string& text, size_t pos, DataError& err) {
  pos = std::min(pos, text.size());
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < pos; ++i)
    if (text[i] == '\n') ++line, lineStart = i + 1;
  err.line = line;
  err.column = int(pos - lineStart) + 1;
}

/// Where the text opens its array or object number maxDepth + 1 (strings skipped); npos when it
/// never does.
size_t scanJsonDepth(const std::string& text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.npos;
}

/// Builds the document as the library's own parser does and records the first error's place
/// and message, so a bad file is read once, not a second time to learn where it broke.
class DomSax : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  explicit DomSax(json& root) : json_sax_dom_parser(root, /*allow_exceptions_=*/false) {}
  size_t position = 0;
  std::string message;
  template <class Exception>
  bool parse_error(std::size_t pos, const std::string& token, const Exception& ex) {
    position = pos;
    message = ex.what();
    // Drop the library's tag and its own place: the caller states the place once.
    if (size_t tag = message.find("] ");
        message.rfind("[json.exception", 0) == 0 && tag != message.npos)
      message.erase(0, tag + 2);
    if (message.rfind("parse error", 0) == 0)
      if (size_t colon = message.find(": "); colon != message.npos) message.erase(0, colon + 2);
    return json_sax_dom_parser::parse_error(pos, token, ex);
  }
};

}  // namespace

json parseJson(const std::string& text, const std::string& file, int maxDepth, DataError& err) {
  err = DataError{};
  err.file = file;
  // Depth first, on the raw text: deep nesting must fail before anything recursive sees it.
  if (const size_t at = scanJsonDepth(text, maxDepth); at != text.npos) {
    placeAt(text, at, err);
    err.what = "nested more than " + std::to_string(maxDepth) + " levels deep";
    return json(json::value_t::discarded);
  }
  json j;
  DomSax sax(j);
  if (json::sax_parse(text, &sax) && !sax.is_errored()) {
    err.file.clear();
    return j;
  }
  placeAt(text, sax.position > 0 ? sax.position - 1 : 0, err);
  err.what = "not valid JSON: " + (sax.message.empty() ? std::string("parse error") : sax.message);
  return json(json::value_t::discarded);
}

// Returns an empty string on success, otherwise the reason, with out unchanged.
std::string readInt(const json& v, int& out) {
  const std::string range =
      " is out of range (" + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX) + ")";
  if (v.is_number_unsigned()) {
    const uint64_t x = v.get<uint64_t>();
    // Unsigned values can't be below the range, so the upper limit is enough.
    if (x > uint64_t(INT32_MAX)) return "integer " + v.dump() + range;
    out = int(x);
    return "";
  }
  if (v.is_number_integer()) {
    const int64_t x = v.get<int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) return "integer " + v.dump() + range;
    out = int(x);
    return "";
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Range before the cast: converting an out-of-range double to an integer is undefined.
    if (!(d >= double(INT32_MIN) && d <= double(INT32_MAX))) return "number " + v.dump() + range;
    // 3.0 is accepted as 3, while 3.5 is refused rather than cut short.
    if (d != std::trunc(d)) return "expected an integer, not " + v.dump();
    out = int(d);
    return "";
  }
  return "expected an integer";
}

std::string readFloat(const json& v, float& out) {
  if (!v.is_number()) return "expected a number";
  const double d = v.get<double>();
  // Written as a negated comparison so that NaN fails too. 1e39 is refused here, before the
  // narrowing cast could overflow a float.
  if (!(std::fabs(d) <= double(FLT_MAX))) return "number " + v.dump() + " is out of range";
  out = float(d);
  return "";
}

// On failure out may be partly written: [1, "x", 3] has already stored the 1.
bool readVec(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!readFloat(v[i], out[i]).empty()) return false;
  return true;
}

// The array length picks the form: four numbers are a quaternion, which gets normalized, and three
// are passed to euler. Callers must check the result, because q is written even when a zero
// quaternion is refused.
bool readRotation(const json& v, Quat& q) {
  float a[4];
  if (readVec(v, a, 4)) {
    q = normalize(quat(a[0], a[1], a[2], a[3]));
    return std::isfinite(q.x) && std::isfinite(q.w);  // [0, 0, 0, 0] has no direction
  }
  if (readVec(v, a, 3)) {
    q = euler(a[0], a[1], a[2]);
    return true;
  }
  return false;
}

// The pointer refers into v, so it must not outlive v or a change to it. Null means either no such
// key or that v is not an object.
const json* member(const json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

}  // namespace gz
