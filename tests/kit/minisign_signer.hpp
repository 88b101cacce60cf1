#pragma once
// A minisign signer for tests: a fresh Ed25519 key pair and its 8-byte key id,
// written and signed in the very texts the minisign tool writes, so tests can
// sign packages and manifests of their own (the release key never comes near
// a test).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

class MinisignSigner {
 public:
  MinisignSigner();
  // A second signer with the same key but another key id.
  MinisignSigner with_key_id(std::array<std::uint8_t, 8> id) const;

  // "untrusted comment: minisign public key {ID}\n{key line}\n"
  std::string public_key_text() const;
  // The same, base64-encoded into one string (the form of the settings).
  std::string public_key_setting() const;

  // The four-line signature text. Prehashed ("ED") unless legacy ("Ed"),
  // which signs the file itself.
  std::string sign(std::string_view file, std::string_view trusted_comment, bool legacy = false) const;

  // The signature text with its global signature (the one over the trusted
  // comment) made over another comment than the one it states.
  std::string sign_forged_comment(std::string_view file, std::string_view stated,
                                  std::string_view signed_comment) const;

  const std::array<std::uint8_t, 8>& key_id() const { return key_id_; }

 private:
  std::string signature_text(std::string_view file, std::string_view stated, std::string_view signed_comment,
                             bool legacy) const;

  std::array<std::uint8_t, 8> key_id_{};
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 64> secret_key_{};
};

std::string base64(std::string_view bytes);

}  // namespace kit
