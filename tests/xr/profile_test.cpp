// Headset profiles: the JSON file format, the phone-headset payload, and a bad payload
// keeping the current profile.
#include <gtest/gtest.h>

#include "xr/xr_fixture.h"

namespace gz::test {
namespace {

// Every built-in profile must come back equal from both formats, so a field that a writer drops or
// a reader rounds differently fails here.
TEST(HeadsetProfileFormat, JsonAndPayloadRoundTrip) {
  for (const HeadsetProfile& p : builtInProfiles()) {
    HeadsetProfile back;
    std::string e;
    ASSERT_TRUE(profileFromJson(profileToJson(p), back, e)) << e;
    EXPECT_EQ(back, p);
    HeadsetProfile fromPayload;
    ASSERT_TRUE(profileFromPayload(profileToPayload(p), fromPayload, e)) << e;
    EXPECT_EQ(fromPayload, p);
    // The p= value sits behind another parameter, so the reader has to look for it by name instead
    // of taking the first one in the query.
    ASSERT_TRUE(
        profileFromPayload("https://example.org/v?x=1&p=" + profileToPayload(p), fromPayload, e))
        << e;
    EXPECT_EQ(fromPayload, p);
  }
}

// Each case pairs an input with a fragment of the expected message; the search accepts other text
// around the fragment.
TEST(HeadsetProfileFormat, BadInputNamesTheFault) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {"[1]", "not a JSON object"},
      {R"({"interLens": 0.06, "k1": 0, "k2": 0, "fov": {"left": 40, "right": 40, "bottom": 40, "top": 40}})",
       "missing \"screenToLens\""},
      {R"({"screenToLens": 0.04, "interLens": "wide", "k1": 0, "k2": 0})",
       "\"interLens\" is not a number"},
      {R"({"screenToLens": 0.04, "interLens": 0.06, "k1": 0, "k2": 0, "fov": {"left": 40, "right": 40, "bottom": 40}})",
       "missing \"fov.top\""},
      {R"({"screenToLens": 4, "interLens": 0.06, "k1": 0, "k2": 0, "fov": {"left": 40, "right": 40, "bottom": 40, "top": 40}})",
       "screenToLens must be a distance"},
  };
  for (const Case& c : cases) {
    // The target starts as a real profile, not a blank one, so a reader that fills some fields
    // before failing is caught by the comparison with the copy.
    HeadsetProfile p = builtInProfiles()[1], before = p;
    std::string e;
    EXPECT_FALSE(profileFromJson(c.json, p, e)) << c.json;
    EXPECT_NE(e.find(c.error), std::string::npos) << e;
    EXPECT_EQ(p, before);
  }
  const std::string good = profileToPayload(builtInProfiles()[0]);
  HeadsetProfile latin1 = builtInProfiles()[0];
  // The literal is split because a \x escape takes in every hex digit that follows: written in one
  // piece, the last "e" would become part of the escape.
  latin1.name =
      "Vis\xe9"
      "e";  // a Latin-1 byte, not UTF-8
  // The writer encodes the name as it stands, so it is the reader that has to refuse it, both bare
  // and inside a URL.
  const std::string notUtf8 = profileToPayload(latin1);
  struct PayloadCase {
    std::string payload;
    const char* error;
  } payloads[] = {
      {"", "empty"},
      {"abc*def", "not base64url"},
      {good.substr(0, good.size() - 8), "truncated"},
      {"CgR0ZXN0", "no screen-to-lens"},  // only a vendor text
      {"https://example.org/v?q=1", "no p= parameter"},
      {notUtf8, "name is not UTF-8"},
      {"https://example.org/v?p=" + notUtf8, "name is not UTF-8"},
  };
  for (const PayloadCase& c : payloads) {
    HeadsetProfile p;
    std::string e;
    EXPECT_FALSE(profileFromPayload(c.payload, p, e)) << c.payload;
    EXPECT_NE(e.find(c.error), std::string::npos) << c.payload << ": " << e;
  }
}

using HeadsetProfileKit = StereoSceneTest;

TEST_F(HeadsetProfileKit, MalformedPayloadKeepsTheCurrentProfile) {
  const HeadsetProfile before = kit().profile();
  std::string e;
  EXPECT_FALSE(kit().importPayload("not*a*payload", e));
  EXPECT_FALSE(e.empty());
  // An accepted profile would be applied by the loader within these frames and its flag cleared,
  // so comparing the profile itself is the stronger check.
  frames(2);
  EXPECT_FALSE(kit().hasNewDeviceParameters());
  EXPECT_EQ(kit().profile(), before);
  EXPECT_TRUE(logged(*app, "keeping \"" + before.name + "\""));

  HeadsetProfile custom = builtInProfiles()[0];
  custom.name = "Wide";
  custom.k1 = 0.2f;
  ASSERT_TRUE(kit().importPayload(profileToPayload(custom), e)) << e;
  frames(1);  // the loader applies it in the frame after the import
  EXPECT_EQ(kit().profile(), custom);
}

TEST_F(HeadsetProfileKit, ProfileFilesJoinThePickerAndBrokenOnesAreNamed) {
  // The file gives no name, so the profile is called after the file, without its extension.
  dir.write("headsets/b_wide.json",
            R"({"screenToLens": 0.04, "interLens": 0.063, "k1": 0.3, "k2": 0.2,
    "fov": {"left": 50, "right": 45, "bottom": 50, "top": 50}})");
  dir.write("headsets/a_bad.json", R"({"screenToLens": 0.04})");
  // The app made in SetUp started before these files existed; a new one has to be opened to pick
  // them up.
  open();
  // Only the good file adds an entry, and it comes after the built-in ones; the bad one costs a
  // log line, not the start.
  ASSERT_EQ(kit().profiles().size(), builtInProfiles().size() + 1);
  EXPECT_EQ(kit().profiles().back().name, "b_wide");
  EXPECT_FLOAT_EQ(kit().profiles().back().fovRight, 45);
  EXPECT_TRUE(logged(*app, "a_bad.json: profile: missing \"interLens\""));
  // Headless scans walk the whole list, files included, and wrap round.
  for (size_t i = 1; i <= kit().profiles().size(); ++i) {
    // The kit starts on entry 0 and each scan moves one on, so scan i gives i modulo the list's
    // size: with three entries, 1, 2, then 0. The scan is asked for between frames, so a single
    // frame both reports and applies it.
    kit().scanDeviceParameters();
    frames(1);
    EXPECT_EQ(kit().profile(), kit().profiles()[i % kit().profiles().size()]) << i;
  }
}

TEST_F(HeadsetProfileKit, UnusableRememberedProfileFallsBackToTheBuiltIn) {
  app->prefs().setString(StereoKit::kProfileKey, "{broken");
  // The profile is taken as the app starts, so the broken text must be in the store before open()
  // builds the next app.
  app->prefs().flush();
  open();
  EXPECT_EQ(kit().profile(), builtInProfiles()[0]);
  EXPECT_TRUE(logged(*app, "remembered headset profile is unusable"));
}

}  // namespace
}  // namespace gz::test
