// ctest-label: updates
// Minisign signatures: the tool's own output verifies, and every kind of
// tampering is caught, with the reason that tells them apart.
#include "updates/minisign.hpp"

#include <gtest/gtest.h>

#include "kit/minisign_signer.hpp"
#include "updates/updater.hpp"
#include "minisign_fixtures.hpp"

namespace {

using namespace updates;

// The span only points into s, so the text has to outlive it.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Feeds the file in pieces of `piece` bytes, as a download would.
std::expected<void, std::string> check(const PublicKey& key, std::string_view signature_text,
                                       std::string_view file, std::size_t piece = 7) {
  // An unreadable signature ends the check here, before any byte of the file is fed.
  auto signature = parse_signature(signature_text);
  if (!signature) return std::unexpected(signature.error());
  FileCheck c(key, *signature);
  // substr cuts the last piece to what is left: 20 bytes in pieces of 7 go in as 7, 7 and 6. An
  // empty file brings no update at all and goes straight to finish.
  for (std::size_t at = 0; at < file.size(); at += piece) c.update(bytes(file.substr(at, piece)));
  return c.finish();
}

TEST(Minisign, TheToolsOwnSignaturesVerifyInBothForms) {
  auto key = public_key_from_text(fixtures::PUBLIC_KEY);
  ASSERT_TRUE(key) << key.error();
  for (auto text : {fixtures::PREHASHED_SIGNATURE, fixtures::LEGACY_SIGNATURE}) {
    EXPECT_TRUE(check(*key, text, fixtures::PACKAGE)) << text;
    auto changed = std::string(fixtures::PACKAGE);
    // Flips the lowest bit of one byte, turning the 'b' of "/bin" into 'c'; the length stays the
    // same, so only the content can give it away.
    changed[3] ^= 1;
    auto r = check(*key, text, changed);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), BAD_FILE_SIGNATURE);
  }
  EXPECT_EQ(parse_signature(fixtures::PREHASHED_SIGNATURE)->algorithm, Algorithm::Prehashed);
  EXPECT_EQ(parse_signature(fixtures::LEGACY_SIGNATURE)->algorithm, Algorithm::Legacy);
  EXPECT_EQ(signed_version(parse_signature(fixtures::LEGACY_SIGNATURE)->trusted_comment), "1.0.1");
}

// Ties the test signer to the checker, since the tests below rely on its signatures. The 100000
// bytes go in as 24 pieces of 4096 and a last one of 1696.
TEST(Minisign, TheTestSignerWritesWhatTheToolWrites) {
  kit::MinisignSigner signer;
  auto key = public_key_from_setting(signer.public_key_setting());
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->key_id, signer.key_id());
  EXPECT_EQ(signer.public_key_setting().size(), 152u);
  const std::string file(100000, 'p');
  for (bool legacy : {false, true}) EXPECT_TRUE(check(*key, signer.sign(file, "version:1.0.1", legacy), file, 4096));
  // The empty file too.
  EXPECT_TRUE(check(*key, signer.sign("", "version:1.0.1"), ""));
}

TEST(Minisign, TamperingIsCaughtForWhatItIs) {
  kit::MinisignSigner signer;
  const auto key = *public_key_from_setting(signer.public_key_setting());
  const std::string file = "#!/bin/sh\necho new\n";
  struct Case {
    const char* name;
    std::string signature;
    std::string file;
    std::string_view reason;
  };
  // Each row breaks one thing. The second is signed with the right key under a wrong id, so the
  // ids alone must give OTHER_KEY; the third has the right id but a different key, so it gets past
  // the ids and fails on the file. The last row needs signer's own id again, so with_key_id has to
  // leave signer itself unchanged.
  const Case cases[] = {
      {"a changed byte", signer.sign(file, "version:1.0.1"), file + " ", BAD_FILE_SIGNATURE},
      {"another key id", signer.with_key_id({1, 2, 3, 4, 5, 6, 7, 8}).sign(file, "version:1.0.1"), file,
       OTHER_KEY},
      {"another key", kit::MinisignSigner().with_key_id(signer.key_id()).sign(file, "version:1.0.1"), file,
       BAD_FILE_SIGNATURE},
      {"a changed comment", signer.sign_forged_comment(file, "version:9.9.9", "version:1.0.1"), file,
       BAD_COMMENT_SIGNATURE},
  };
  for (const auto& c : cases) {
    auto r = check(key, c.signature, c.file);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.reason) << c.name;
  }
}

TEST(Minisign, UnreadableTextsAreRefused) {
  kit::MinisignSigner signer;
  const std::string good = signer.sign("x", "version:1.0.1");
  // Splits the good signature at its line breaks. Text after the last break would be dropped, so a
  // count of four also shows that the signer ends its last line.
  auto lines = [&] {
    std::vector<std::string> out;
    std::string s = good;
    for (std::size_t nl; (nl = s.find('\n')) != std::string::npos; s.erase(0, nl + 1)) out.push_back(s.substr(0, nl));
    return out;
  }();
  ASSERT_EQ(lines.size(), 4u);
  // CRLF line ends and a missing last line break are still the same text.
  auto crlf = lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3];
  EXPECT_TRUE(parse_signature(crlf));
  // Encodes two letters and 72 filler bytes, the 74 bytes of a minisign signature line: 2 for the
  // algorithm, 8 for the key id and 64 for the signature. The length is right, so only the letters
  // can get it refused.
  auto algorithm = [&](const char* a) {
    auto raw = lines[1];
    auto decoded = std::string(a) + std::string(72, 'k');
    return lines[0] + "\n" + kit::base64(decoded) + "\n" + lines[2] + "\n" + lines[3] + "\n";
  };
  for (const std::string& bad :
       {std::string(), lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n",
        "comment: x\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n",
        lines[0] + "\n" + lines[1] + "\n" + "comment: version:1.0.1\n" + lines[3] + "\n",
        lines[0] + "\n" + lines[1].substr(0, 20) + "\n" + lines[2] + "\n" + lines[3] + "\n",
        lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "!\n",
        lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\nextra\n", algorithm("BD"),
        algorithm("ed")}) {
    auto s = parse_signature(bad);
    ASSERT_FALSE(s) << bad;
    EXPECT_EQ(s.error(), UNREADABLE_SIGNATURE);
  }
  // The same filler parses once the letters are "ED", so "BD" and "ed" were refused for their
  // letters. It also shows that parsing checks the form only; whether a signature holds is for
  // FileCheck to say.
  EXPECT_TRUE(parse_signature(algorithm("ED")));
  for (const char* key : {"", "bm90IGEga2V5", "!!!!"}) EXPECT_FALSE(public_key_from_setting(key)) << key;
}

// The field has to begin the comment or follow a space or tab, so "myversion:" is not one. Two
// version fields give nullopt, not the first of them. "version:" with nothing after it gives an
// empty string, which a test for nullopt alone would let through.
TEST(Minisign, TheSignedVersionIsTheOneVersionField) {
  struct Case {
    const char* comment;
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"version:1.0.1", "1.0.1"},
      {"timestamp:1766000000\tfile:dorvane\tversion:1.0.1", "1.0.1"},
      {"timestamp:1 version:1.0.1 hashed", "1.0.1"},
      {"timestamp:1766000000\tfile:dorvane", std::nullopt},
      {"", std::nullopt},
      {"myversion:1.0.1", std::nullopt},
      {"version:1.0.1 version:1.0.2", std::nullopt},
      {"version:", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(signed_version(c.comment), c.version) << c.comment;
}

// Reads the settings compiled into this build instead of a test signer's key, so a key that was
// cut short or cannot be read fails here.
TEST(Minisign, TheBuildsReleaseKeyReadsAndReleasesMustStateTheirVersion) {
  const auto settings = Settings::of_build();
  EXPECT_EQ(settings.pubkey.size(), 152u);
  EXPECT_TRUE(public_key_from_setting(settings.pubkey));
  EXPECT_TRUE(settings.require_signed_version);
}

}  // namespace
