// The minisign signature and key readers on arbitrary text, and a check of
// whatever reads as a signature: none may crash, and none may verify.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updates/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)updates::public_key_from_text(text);
  (void)updates::public_key_from_setting(text);
  auto signature = updates::parse_signature(text);
  if (!signature) return 0;
  (void)updates::signed_version(signature->trusted_comment);
  // An all-zero key verifies nothing a random text signs.
  updates::PublicKey key;
  key.key_id = signature->key_id;
  updates::FileCheck check(key, *signature);
  check.update({data, size});
  if (check.finish()) std::abort();
  return 0;
}
