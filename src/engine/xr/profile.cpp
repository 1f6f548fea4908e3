/*
 * Converts headset profiles between three forms: the struct, JSON text, and a base64url payload
 * that may arrive inside a URL. Both readers fill a local profile, run it through the same range
 * checks and assign the caller's output only at the end, so a failed read returns false with a
 * message and leaves that output untouched. The payload reader strips the URL, decodes the text to
 * bytes, then walks the fields with a bounds-checked cursor. The two writers do no range checks,
 * so a profile outside the limits can be written but is refused when read back.
 */
#include "engine/xr/profile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace gz {

// The list is built once, on the first call, and callers share it by reference for the rest of the
// program. The first entry changes only its name and so shows the defaults of HeadsetProfile.
const std::vector<HeadsetProfile>& builtInProfiles() {
  static const std::vector<HeadsetProfile> kProfiles = [] {
    HeadsetProfile first;
    first.name = "Viewer, first generation";
    HeadsetProfile second;
    second.name = "Viewer, second generation";
    second.screenToLens = 0.039f;
    second.interLens = 0.064f;
    second.trayToLens = 0.035f;
    second.fovLeft = second.fovRight = second.fovBottom = second.fovTop = 60;
    second.k1 = 0.34f;
    second.k2 = 0.55f;
    return std::vector<HeadsetProfile>{first, second};
  }();
  return kProfiles;
}

namespace {

// The same checks for every source, so a file and a payload fail alike.
bool checkProfile(const HeadsetProfile& p, std::string& error) {
  auto distance = [&](float v, const char* name) {
    if (std::isfinite(v) && v > 0 && v <= 0.2f) return true;
    error = std::string(name) + " must be a distance in metres in (0, 0.2]";
    return false;
  };
  auto angle = [&](float v, const char* name) {
    if (std::isfinite(v) && v > 0 && v < 89) return true;
    error = std::string(name) + " must be an angle in degrees in (0, 89)";
    return false;
  };
  auto coefficient = [&](float v, const char* name) {
    if (std::isfinite(v) && std::fabs(v) <= 10) return true;
    error = std::string(name) + " must be a number in [-10, 10]";
    return false;
  };
  // The chain stops at the first failure, so error names the first bad field in this order; on
  // success error is left alone.
  return distance(p.screenToLens, "screenToLens") && distance(p.interLens, "interLens") &&
         distance(p.trayToLens, "trayToLens") && angle(p.fovLeft, "fov.left") &&
         angle(p.fovRight, "fov.right") && angle(p.fovBottom, "fov.bottom") &&
         angle(p.fovTop, "fov.top") && coefficient(p.k1, "k1") && coefficient(p.k2, "k2");
}

}  // namespace

std::string profileToJson(const HeadsetProfile& p) {
  nlohmann::json j;
  j["name"] = p.name;
  j["screenToLens"] = p.screenToLens;
  j["interLens"] = p.interLens;
  j["trayToLens"] = p.trayToLens;
  // Nested as its own object because profileFromJson requires "fov" to be one, with these four
  // keys.
  j["fov"] = {
      {"left", p.fovLeft}, {"right", p.fovRight}, {"bottom", p.fovBottom}, {"top", p.fovTop}};
  j["k1"] = p.k1;
  j["k2"] = p.k2;
  // Every source checks its name; should one slip through, a stray byte is shown replaced
  // rather than ending the program.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The name and trayToLens may be missing and then keep the defaults of HeadsetProfile; every other
// field is required. Each failing return uses the comma operator: it sets error, then yields
// false.
bool profileFromJson(const std::string& text, HeadsetProfile& out, std::string& error) {
  // With exceptions switched off, malformed text gives a discarded value instead of throwing,
  // which the next line turns into an error.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return error = "profile: not a JSON object", false;
  HeadsetProfile p;
  // The key is looked up in o while the label goes into the message, so a missing "left" inside
  // fov is reported as "fov.left".
  auto number = [&](const nlohmann::json& o, const char* key, const std::string& label, float& v) {
    if (!o.contains(key)) return error = "profile: missing \"" + label + "\"", false;
    if (!o[key].is_number()) return error = "profile: \"" + label + "\" is not a number", false;
    v = o[key].get<float>();
    return true;
  };
  if (j.contains("name")) {
    if (!j["name"].is_string()) return error = "profile: \"name\" is not text", false;
    p.name = j["name"].get<std::string>();
  }
  if (!number(j, "screenToLens", "screenToLens", p.screenToLens) ||
      !number(j, "interLens", "interLens", p.interLens) || !number(j, "k1", "k1", p.k1) ||
      !number(j, "k2", "k2", p.k2))
    return false;
  if (j.contains("trayToLens") && !number(j, "trayToLens", "trayToLens", p.trayToLens))
    return false;
  if (!j.contains("fov") || !j["fov"].is_object())
    return error = "profile: missing \"fov\" {left, right, bottom, top}", false;
  const nlohmann::json& f = j["fov"];
  if (!number(f, "left", "fov.left", p.fovLeft) || !number(f, "right", "fov.right", p.fovRight) ||
      !number(f, "bottom", "fov.bottom", p.fovBottom) || !number(f, "top", "fov.top", p.fovTop))
    return false;
  if (!checkProfile(p, error)) return error = "profile: " + error, false;
  out = p;
  return true;
}

// ---- payload: base64url of a protobuf message ----
// Fields: 1 vendor (text), 2 model (text), 3 screen-to-lens (float), 4 inter-lens (float),
// 5 left-eye field-of-view angles left/right/bottom/top (floats, packed or not),
// 6 tray-to-lens (float), 7 distortion coefficients k1, k2, ... (floats, packed or not).
// Other fields are skipped by their wire type.

namespace {

// Gives the 6-bit value of a character, or -1 outside the URL alphabet. '=' also gives -1, so
// padding is accepted only at the end, where the caller has already cut it off.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

bool base64UrlDecode(const std::string& in, std::vector<uint8_t>& out, std::string& error) {
  size_t end = in.size();
  while (end > 0 && in[end - 1] == '=') --end;
  if (in.size() - end > 2) return error = "too much padding", false;
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < end; ++i) {
    const int v = base64Value(in[i]);
    if (v < 0) return error = "character " + std::to_string(i) + " is not base64url", false;
    // At most 6 bits wait between characters, so older bits may fall off the top of acc unharmed.
    // For "TW" the values 19 and 22 make 1238 in 12 bits; shifting right by 4 gives the byte 77
    // and leaves 4 bits waiting.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
  }
  // One character left after the groups of four holds just 6 bits, too few for a byte. Two or
  // three left over give one or two bytes, and their spare 4 or 2 bits are dropped.
  if (end % 4 == 1) return error = "length is not a whole number of bytes", false;
  return true;
}

// The same test the store's JSON applies when the name is written out.
bool isUtf8Text(const std::string& s) {
  // With its default error handling, dump throws type_error on invalid UTF-8, so the exception
  // itself is the answer.
  try {
    (void)nlohmann::json(s).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

// The order must stay the inverse of base64Value: the character at index i has to decode to i.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// A forward cursor over a borrowed buffer, which must outlive it. pos_ never passes the size, so
// the subtractions in the length checks cannot wrap, whereas adding a huge n to pos_ could.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool done() const { return pos_ >= b_.size(); }
  size_t pos() const { return pos_; }
  // Each byte adds 7 bits, lowest group first, and a clear top bit ends the number. Bytes 0xAC
  // 0x02 give 44 + (2 << 7) = 300. Ten bytes without an end fail, as does running out of input.
  bool varint(uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= b_.size()) return false;
      const uint8_t byte = b_[pos_++];
      v |= uint64_t(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  bool fixed32(float& f) {
    if (b_.size() - pos_ < 4) return false;
    // Assembled from the low byte up, so the result does not depend on the byte order of the
    // machine.
    uint32_t u = uint32_t(b_[pos_]) | uint32_t(b_[pos_ + 1]) << 8 | uint32_t(b_[pos_ + 2]) << 16 |
                 uint32_t(b_[pos_ + 3]) << 24;
    std::memcpy(&f, &u, 4);
    pos_ += 4;
    return true;
  }
  bool skip(size_t n) {
    if (b_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  bool bytes(size_t n, std::string& s) {
    if (b_.size() - pos_ < n) return false;
    s.assign(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
};

// The inverse of Reader::varint: 300 becomes 0xAC 0x02, and zero still takes one byte.
void putVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(char(uint8_t(v) | 0x80));
    v >>= 7;
  }
  out.push_back(char(v));
}
void putFloat(std::string& out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(u >> (8 * i))));
}

}  // namespace

bool profileFromPayload(const std::string& payloadIn, HeadsetProfile& out, std::string& error) {
  std::string payload = payloadIn;
  // A URL carries the payload in its "p" parameter.
  if (const size_t q = payload.find('?'); q != std::string::npos) {
    // A match counts only right after '?' or '&', so in "?zip=1&p=AB" the "p=" inside "zip=" is
    // passed over and "AB" is found. The search starts at the '?', so p - 1 is a valid index.
    size_t p = payload.find("p=", q);
    while (p != std::string::npos && payload[p - 1] != '?' && payload[p - 1] != '&')
      p = payload.find("p=", p + 2);
    if (p == std::string::npos)
      return error = "headset payload: the URL has no p= parameter", false;
    payload = payload.substr(p + 2, payload.find('&', p) - (p + 2));
  }
  if (payload.empty()) return error = "headset payload: empty", false;
  std::vector<uint8_t> bytes;
  std::string e;
  if (!base64UrlDecode(payload, bytes, e)) return error = "headset payload: " + e, false;
  Reader r(bytes);
  HeadsetProfile p;
  std::string vendor, model;
  std::vector<float> fov, coeffs;
  bool hasScreen = false, hasInter = false;
  // Always returns false, so callers can set the message and fail in one statement. The position
  // is where reading stopped, not where the field began.
  auto bad = [&](const std::string& what) {
    error = "headset payload: " + what + " at byte " + std::to_string(r.pos());
    return false;
  };
  while (!r.done()) {
    uint64_t key;
    if (!r.varint(key)) return bad("truncated field key");
    // The low three bits of the key are the wire type and the rest is the field number: 29 is
    // field 3 with type 5, a 4-byte float.
    const uint64_t field = key >> 3;
    const int wire = int(key & 7);
    // Appends in both encodings, so single floats and packed runs of the same field add up in one
    // list, in message order.
    auto floats = [&](std::vector<float>& list) {
      if (wire == 5) {
        float f;
        if (!r.fixed32(f)) return bad("truncated float");
        list.push_back(f);
        return true;
      }
      if (wire != 2) return bad("field " + std::to_string(field) + " has the wrong type");
      uint64_t n;
      if (!r.varint(n) || n % 4 != 0 || n > bytes.size()) return bad("bad packed float length");
      for (uint64_t i = 0; i < n / 4; ++i) {
        float f;
        if (!r.fixed32(f)) return bad("truncated packed floats");
        list.push_back(f);
      }
      return true;
    };
    auto single = [&](float& v, bool* seen) {
      if (wire != 5) return bad("field " + std::to_string(field) + " is not a float");
      if (!r.fixed32(v)) return bad("truncated float");
      if (seen) *seen = true;
      return true;
    };
    auto text = [&](std::string& s) {
      uint64_t n;
      // The order matters: n is read before it is compared, and bounded by the message size before
      // it is narrowed to size_t.
      if (wire != 2 || !r.varint(n) || n > bytes.size() || !r.bytes(size_t(n), s))
        return bad("bad text field " + std::to_string(field));
      return true;
    };
    bool ok = true;
    switch (field) {
      case 1:
        ok = text(vendor);
        break;
      case 2:
        ok = text(model);
        break;
      case 3:
        ok = single(p.screenToLens, &hasScreen);
        break;
      case 4:
        ok = single(p.interLens, &hasInter);
        break;
      case 5:
        ok = floats(fov);
        break;
      case 6:
        ok = single(p.trayToLens, nullptr);
        break;
      case 7:
        ok = floats(coeffs);
        break;
      default: {
        // Protobuf field numbers start at 1, so a zero here means the data is not a valid message.
        if (field == 0) return bad("field number 0");
        uint64_t n;
        if (wire == 0)
          ok = r.varint(n);
        else if (wire == 1)
          ok = r.skip(8);
        else if (wire == 5)
          ok = r.skip(4);
        else if (wire == 2)
          ok = r.varint(n) && n <= bytes.size() && r.skip(size_t(n));
        else
          return bad("unsupported wire type " + std::to_string(wire));
        if (!ok) return bad("truncated field " + std::to_string(field));
      }
    }
    if (!ok) return false;
  }
  if (!hasScreen) return error = "headset payload: no screen-to-lens distance", false;
  if (!hasInter) return error = "headset payload: no inter-lens distance", false;
  // The count covers all occurrences of field 5 together, so a message that repeats the full set
  // of angles is refused too.
  if (fov.size() != 4) return error = "headset payload: needs 4 field-of-view angles", false;
  p.fovLeft = fov[0], p.fovRight = fov[1], p.fovBottom = fov[2], p.fovTop = fov[3];
  // Missing coefficients become 0, not the struct's defaults, and those after the second are
  // ignored.
  p.k1 = coeffs.size() > 0 ? coeffs[0] : 0;
  p.k2 = coeffs.size() > 1 ? coeffs[1] : 0;
  if (!checkProfile(p, e)) return error = "headset payload: " + e, false;
  if (!isUtf8Text(vendor) || !isUtf8Text(model))
    return error = "headset payload: the viewer's name is not UTF-8 text", false;
  p.name = vendor.empty() ? model : (model.empty() ? vendor : vendor + " " + model);
  if (p.name.empty()) p.name = "Imported viewer";
  out = p;
  return true;
}

// The whole name goes into the model field with no vendor, so reading it back does not add a space
// or split it. An empty name comes back as "Imported viewer".
std::string profileToPayload(const HeadsetProfile& p) {
  std::string msg;
  auto str = [&](int field, const std::string& s) {
    putVarint(msg, uint64_t(field) << 3 | 2);
    putVarint(msg, s.size());
    msg += s;
  };
  auto flt = [&](int field, float f) {
    putVarint(msg, uint64_t(field) << 3 | 5);
    putFloat(msg, f);
  };
  auto packed = [&](int field, std::initializer_list<float> fs) {
    putVarint(msg, uint64_t(field) << 3 | 2);
    putVarint(msg, fs.size() * 4);
    for (float f : fs) putFloat(msg, f);
  };
  str(2, p.name);
  flt(3, p.screenToLens);
  flt(4, p.interLens);
  packed(5, {p.fovLeft, p.fovRight, p.fovBottom, p.fovTop});
  flt(6, p.trayToLens);
  packed(7, {p.k1, p.k2});
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : msg) {
    acc = (acc << 8) | uint8_t(ch);
    bits += 8;
    // A loop, because one byte can complete two characters: 4 waiting bits plus 8 make 12.
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 63]);
    }
  }
  // The last 2 or 4 bits are filled with zeros on the right and no '=' is added. The single byte
  // 77 gives 19, then 16, which is "TQ"; the decoder drops the filler.
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
  return out;
}

}  // namespace gz
