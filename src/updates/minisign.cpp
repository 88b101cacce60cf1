/*
 * Reads minisign keys and signatures and verifies a file against them with libsodium. Texts are
 * split into lines, the base64 lines decoded, and their fixed-size fields copied out by offset. A
 * FileCheck then takes a parsed key and signature, is fed the file's bytes in order through
 * update, and gives its result in one finish call. The version in the trusted comment is covered
 * by a signature that only finish checks.
 */
#include "updates/minisign.hpp"

#include <cstring>
#include <mutex>

namespace updates {

namespace {

constexpr std::string_view UNTRUSTED = "untrusted comment: ";
constexpr std::string_view TRUSTED = "trusted comment: ";

void start_sodium() {
  static std::once_flag once;
  // Fails only when the system has no randomness, which verifying does not need.
  std::call_once(once, [] { if (sodium_init() < 0) return; });
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  start_sodium();
  // Four characters hold three bytes; the extra 3 covers a remainder and keeps the buffer from
  // being empty. A 56-character key line gets 45 bytes and is cut to 42 below.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, decoding stops at the first foreign character and can still
  // succeed, so the comparison of end is what refuses trailing text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// Splits at "\n", dropping a "\r" before it; a last line break adds no line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // Empty lines in the middle are kept, so an extra one changes the count that the parsers check.
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string unreadable() { return std::string(UNREADABLE_SIGNATURE); }

}  // namespace

std::expected<PublicKey, std::string> public_key_from_text(std::string_view text) {
  auto lines = lines_of(text);
  constexpr std::string_view bad = "the update key cannot be read";
  if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED)) return std::unexpected(std::string(bad));
  auto raw = from_base64(lines[1]);
  // 42 bytes: two letters, 8 of key id, 32 of key.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::unexpected(std::string(bad));
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

// There are two layers of base64: the outer one yields the two-line text, whose second line is
// base64 again.
std::expected<PublicKey, std::string> public_key_from_setting(std::string_view base64) {
  auto text = from_base64(base64);
  if (!text) return std::unexpected(std::string("the update key cannot be read"));
  return public_key_from_text(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED) || !lines[2].starts_with(TRUSTED))
    return std::unexpected(unreadable());
  auto sig = from_base64(lines[1]);
  auto global = from_base64(lines[3]);
  // 74 is 2 letters, 8 of key id and 64 of signature; the copies below rely on these exact sizes.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return std::unexpected(unreadable());
  Signature s;
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
    s.algorithm = Algorithm::Prehashed;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
    s.algorithm = Algorithm::Legacy;
  else
    return std::unexpected(unreadable());
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  // The prefix is cut because finish checks the global signature over the text after it.
  s.trusted_comment = std::string(lines[2].substr(TRUSTED.size()));
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

std::optional<std::string> signed_version(std::string_view comment) {
  constexpr std::string_view key = "version:";
  std::optional<std::string> found;
  while (!comment.empty()) {
    auto end = comment.find_first_of(" \t");
    auto field = comment.substr(0, end);
    if (field.starts_with(key)) {
      // A second version field makes the answer none even if both agree, so neither is picked.
      if (found) return std::nullopt;
      found = std::string(field.substr(key.size()));
    }
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return found;
}

FileCheck::FileCheck(PublicKey key, Signature signature)
    : key_(std::move(key)), signature_(std::move(signature)) {
  start_sodium();
  // Prepared without a key and for 64 bytes of output; finish has to ask for the same length.
  crypto_generichash_init(&hash_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void FileCheck::update(std::span<const std::uint8_t> bytes) {
  if (signature_.algorithm == Algorithm::Legacy)
    whole_.insert(whole_.end(), bytes.begin(), bytes.end());
  else
    crypto_generichash_update(&hash_, bytes.data(), bytes.size());
}

std::expected<void, std::string> FileCheck::finish() {
  if (key_.key_id != signature_.key_id) return std::unexpected(std::string(OTHER_KEY));
  int verdict = -1;
  if (signature_.algorithm == Algorithm::Legacy) {
    verdict = crypto_sign_verify_detached(signature_.signature.data(), whole_.data(), whole_.size(),
                                          key_.key.data());
  } else {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    // Ending the hash uses up its state, which is why finish may run only once.
    crypto_generichash_final(&hash_, digest.data(), digest.size());
    verdict = crypto_sign_verify_detached(signature_.signature.data(), digest.data(), digest.size(),
                                          key_.key.data());
  }
  if (verdict != 0) return std::unexpected(std::string(BAD_FILE_SIGNATURE));
  // The signed message is the 64 signature bytes followed by the comment, which ties the comment
  // to this file's signature: a 20-byte comment gives 84 bytes.
  std::vector<std::uint8_t> signed_comment(signature_.signature.begin(), signature_.signature.end());
  signed_comment.insert(signed_comment.end(), signature_.trusted_comment.begin(),
                        signature_.trusted_comment.end());
  if (crypto_sign_verify_detached(signature_.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key_.key.data()) != 0)
    return std::unexpected(std::string(BAD_COMMENT_SIGNATURE));
  return {};
}

}  // namespace updates
