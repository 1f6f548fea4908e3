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

/// Only records the first error of a parse: its place and message.
class ErrorSax : public nlohmann::json_sax<json> {
 public:
  size_t position = 0;
  std::string message;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t pos, const std::string&, const json::exception& ex) override {
    position = pos;
    message = ex.what();
    // Drop the library's tag and its own place: the caller states the place once.
    if (size_t tag = message.find("] ");
        message.rfind("[json.exception", 0) == 0 && tag != message.npos)
      message.erase(0, tag + 2);
    if (message.rfind("parse error", 0) == 0)
      if (size_t colon = message.find(": "); colon != message.npos) message.erase(0, colon + 2);
    return false;
  }
};

}  // namespace

json parseJson(const std::string& text, const std::string& file, int maxDepth, DataError& err) {
  err = DataError{};
  err.file = file;
  // Depth first, on the raw text: deep nesting must fail before anything recursive sees it.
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
      if (++depth > maxDepth) {
        placeAt(text, i, err);
        err.what = "nested more than " + std::to_string(maxDepth) + " levels deep";
        return json(json::value_t::discarded);
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_discarded()) {
    err.file.clear();
    return j;
  }
  // Parse again only to learn where and why (a syntax error, a number too big for a double).
  ErrorSax sax;
  json::sax_parse(text, &sax);
  placeAt(text, sax.position > 0 ? sax.position - 1 : 0, err);
  err.what = "not valid JSON: " + (sax.message.empty() ? std::string("parse error") : sax.message);
  return j;
}

std::string readInt(const json& v, int& out) {
  const std::string range =
      " is out of range (" + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX) + ")";
  if (v.is_number_unsigned()) {
    const uint64_t x = v.get<uint64_t>();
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
    if (d != std::trunc(d)) return "expected an integer, not " + v.dump();
    out = int(d);
    return "";
  }
  return "expected an integer";
}

std::string readFloat(const json& v, float& out) {
  if (!v.is_number()) return "expected a number";
  const double d = v.get<double>();
  if (!(std::fabs(d) <= double(FLT_MAX))) return "number " + v.dump() + " is out of range";
  out = float(d);
  return "";
}

bool readVec(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!readFloat(v[i], out[i]).empty()) return false;
  return true;
}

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

const json* member(const json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

}  // namespace gz
