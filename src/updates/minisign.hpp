#pragma once
// Release signatures in the minisign format, checked with libsodium. A key
// line is "Ed", an 8-byte key id and an Ed25519 public key; a signature text
// names its algorithm and key id, signs the file (or its BLAKE2b-512 hash),
// and signs once more the file signature with the trusted comment, so the
// comment (which states the release's version) cannot be changed either.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

namespace updates {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

// The two-line public key text ("untrusted comment: ..." then the key line).
std::expected<PublicKey, std::string> public_key_from_text(std::string_view text);
// The same text base64-encoded into one string, as the build's settings hold it.
std::expected<PublicKey, std::string> public_key_from_setting(std::string_view base64);

enum class Algorithm : std::uint8_t {
  Prehashed,  // "ED": the signature is over the file's BLAKE2b-512 hash
  Legacy,     // "Ed": the signature is over the whole file
};

struct Signature {
  Algorithm algorithm = Algorithm::Prehashed;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The four-line signature text; line ends may be "\r\n", a last line break
// may be missing.
std::expected<Signature, std::string> parse_signature(std::string_view text);

// The value of the trusted comment's one "version:" field (fields are parted
// by spaces or tabs); none when there is no such field, or more than one.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Checks one file as it streams past, in the order that tells a wrong key
// from a damaged file: the key id, then the file, then the trusted comment.
class FileCheck {
 public:
  FileCheck(PublicKey key, Signature signature);
  FileCheck(const FileCheck&) = delete;
  FileCheck& operator=(const FileCheck&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  // Once, after the last bytes.
  std::expected<void, std::string> finish();

 private:
  PublicKey key_;
  Signature signature_;
  crypto_generichash_state hash_{};
  // A legacy signature covers the file itself, so it is kept whole.
  std::vector<std::uint8_t> whole_;
};

// Message texts (they follow "Could not check for updates: ").
inline constexpr std::string_view UNREADABLE_SIGNATURE = "the update's signature cannot be read";
inline constexpr std::string_view OTHER_KEY = "the update was not signed with Dorvane's key";
inline constexpr std::string_view BAD_FILE_SIGNATURE = "the update's signature does not match the package";
inline constexpr std::string_view BAD_COMMENT_SIGNATURE = "the update's signed comment has been changed";

}  // namespace updates
