/*
 * Builds minisign public keys and signatures with libsodium. The constructor draws one key pair
 * and a random key id, and the const methods only read them. Both signing methods end in
 * signature_text(), which signs the file or its digest, then signs that signature together with a
 * comment, and lays out the four lines.
 */
#include "kit/minisign_signer.hpp"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace kit {

namespace {

std::string bytes_of(const void* p, std::size_t n) { return {static_cast<const char*>(p), n}; }

}  // namespace

std::string base64(std::string_view bytes) {
  // The length macro counts a terminating zero: 3 input bytes give 5, of which 4 stay after the
  // resize below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

MinisignSigner::MinisignSigner() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
  randombytes_buf(key_id_.data(), key_id_.size());
}

// The keys are copied too, so the copy's signatures verify under the same public key and only the
// id in the texts differs.
MinisignSigner MinisignSigner::with_key_id(std::array<std::uint8_t, 8> id) const {
  MinisignSigner other = *this;
  other.key_id_ = id;
  return other;
}

std::string MinisignSigner::public_key_text() const {
  // The id reads as a hexadecimal number stored little-endian.
  char id[17];
  // Bytes 01 02 ... 08 print as 0807060504030201. Each call's terminating zero is overwritten by
  // the next, and the last one needs id[16].
  for (int i = 0; i < 8; ++i) std::snprintf(id + 2 * i, 3, "%02X", key_id_[7 - i]);
  const std::string line = base64("Ed" + bytes_of(key_id_.data(), 8) + bytes_of(public_key_.data(), 32));
  return "untrusted comment: minisign public key " + std::string(id, 16) + "\n" + line + "\n";
}

std::string MinisignSigner::public_key_setting() const { return base64(public_key_text()); }

std::string MinisignSigner::sign(std::string_view file, std::string_view trusted_comment, bool legacy) const {
  return signature_text(file, trusted_comment, trusted_comment, legacy);
}

std::string MinisignSigner::sign_forged_comment(std::string_view file, std::string_view stated,
                                                std::string_view signed_comment) const {
  return signature_text(file, stated, signed_comment, false);
}

std::string MinisignSigner::signature_text(std::string_view file, std::string_view stated,
                                           std::string_view signed_comment, bool legacy) const {
  std::array<unsigned char, 64> signature{};
  if (legacy) {
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(file.data()),
                         file.size(), secret_key_.data());
  } else {
    // The prehash is unkeyed BLAKE2b at its full 64 bytes.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(file.data()),
                       file.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secret_key_.data());
  }
  // Comes second because it covers the raw signature bytes; changing either the file signature or
  // the signed comment invalidates it.
  const std::string global_message = bytes_of(signature.data(), 64) + std::string(signed_comment);
  std::array<unsigned char, 64> global{};
  crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                       global_message.size(), secret_key_.data());
  const std::string line =
      base64(std::string(legacy ? "Ed" : "ED") + bytes_of(key_id_.data(), 8) + bytes_of(signature.data(), 64));
  return "untrusted comment: signature from minisign secret key\n" + line + "\ntrusted comment: " +
         std::string(stated) + "\n" + base64(bytes_of(global.data(), 64)) + "\n";
}

}  // namespace kit
