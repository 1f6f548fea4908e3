// Headset profiles: the optics of one viewer. Stored as JSON (see profiles.md beside this
// file); two viewers are built in; a phone-headset payload (base64url protobuf) imports.
#pragma once

#include <string>
#include <vector>

namespace gz {

struct HeadsetProfile {
  std::string name;
  float screenToLens = 0.042f;  ///< metres from the screen to the lenses
  float interLens = 0.060f;     ///< metres between the lens centres
  float trayToLens = 0.035f;    ///< metres from the phone's bottom edge to the lens centres
  /// Half field of view of the left eye towards the left, right, bottom and top, degrees.
  float fovLeft = 40, fovRight = 40, fovBottom = 40, fovTop = 40;
  float k1 = 0.441f, k2 = 0.156f;  ///< radial distortion r' = r (1 + k1 r^2 + k2 r^4)
  friend bool operator==(const HeadsetProfile&, const HeadsetProfile&) = default;
};

/// The viewers known without any file: a first- and a second-generation folding viewer.
const std::vector<HeadsetProfile>& builtInProfiles();

/// JSON text of a profile, and back. fromJson fails (error names the field) on missing or
/// out-of-range values; out is untouched then.
std::string profileToJson(const HeadsetProfile& p);
bool profileFromJson(const std::string& text, HeadsetProfile& out, std::string& error);

/// Decodes a phone-headset payload: base64url (padding optional) of the protobuf message, or a
/// URL carrying it as "p=<payload>". Fails with error set on anything malformed; out untouched.
bool profileFromPayload(const std::string& payload, HeadsetProfile& out, std::string& error);
/// Encodes a profile as such a payload (base64url, no padding).
std::string profileToPayload(const HeadsetProfile& p);

}  // namespace gz
