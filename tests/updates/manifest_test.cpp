// ctest-label: updates
// The release manifest: what is read from it, and what is refused.
#include "updates/manifest.hpp"

#include <gtest/gtest.h>

namespace {

using updates::parse_manifest;

// The wanted platform stands second in the text, so a reader that took the first package would
// return the arm address.
TEST(Manifest, ReadsVersionNotesAndThisPlatformsPackage) {
  auto m = parse_manifest(R"({"version":"1.0.1","notes":"Fixes.","packages":{
      "linux-aarch64":{"url":"https://a/arm","signature":"s-arm"},
      "linux-x86_64":{"url":"https://a/x86","signature":"s-x86"}}})",
                          "linux-x86_64");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version, "1.0.1");
  EXPECT_EQ(m->notes, "Fixes.");
  ASSERT_TRUE(m->package);
  EXPECT_EQ(m->package->url, "https://a/x86");
  EXPECT_EQ(m->package->signature, "s-x86");
}

// A version alone makes a manifest. Missing, null or empty packages, and a platform that is
// unlisted or null, all parse well but give no package, so success and m->package have to be
// checked separately.
TEST(Manifest, NoPackageForThisPlatformIsNoPackage) {
  for (const char* text : {R"({"version":"1.0.1"})", R"({"version":"1.0.1","packages":null})",
                           R"({"version":"1.0.1","packages":{}})",
                           R"({"version":"1.0.1","packages":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
                           R"({"version":"1.0.1","packages":{"linux-x86_64":null}})"}) {
    auto m = parse_manifest(text, "linux-x86_64");
    ASSERT_TRUE(m) << text;
    EXPECT_FALSE(m->package) << text;
    EXPECT_FALSE(m->notes) << text;
  }
}

// A member of the wrong type refuses the whole manifest, where a null package above was accepted.
// Each fault gives the same error text, so the cause cannot be read from it.
TEST(Manifest, RefusesWhatIsNoManifest) {
  // The notes alone fill MANIFEST_CAP, so the whole text goes over it while still being
  // well-formed JSON.
  const std::string too_big = R"({"version":"1.0.1","notes":")" + std::string(updates::MANIFEST_CAP, 'x') + "\"}";
  for (std::string text : {std::string(""), std::string("[]"), std::string("not json"),
                           std::string(R"({"notes":"no version"})"), std::string(R"({"version":101})"),
                           std::string(R"({"version":"1.0.1","notes":5})"),
                           std::string(R"({"version":"1.0.1","packages":[]})"),
                           std::string(R"({"version":"1.0.1","packages":{"linux-x86_64":"u"}})"),
                           std::string(R"({"version":"1.0.1","packages":{"linux-x86_64":{"url":"u"}}})"),
                           std::string(R"({"version":"1.0.1","packages":{"linux-x86_64":{"url":1,"signature":"s"}}})"),
                           std::string(R"({"version":"1.0.1"} trailing)"),
                           std::string(R"({"version":"1.0.1","x":)") + std::string(64, '[') + std::string(64, ']') + "}",
                           too_big}) {
    auto m = parse_manifest(text, "linux-x86_64");
    // Prints only the first 80 characters, or the oversized text would flood the failure message.
    ASSERT_FALSE(m) << text.substr(0, 80);
    EXPECT_EQ(m.error(), "the release manifest cannot be read");
  }
}

}  // namespace
