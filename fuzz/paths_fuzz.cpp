// The paths the page hands over for unit requests. An SD-card path is either
// refused with its own message or comes back under /sdcard, cleaned of its
// trailing slashes and nothing else; a cover path always becomes something a
// request line can carry, and encoding it again changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "helix/client/paths.hpp"
#include "helix/client/query.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool sendable(std::string_view s) {
  for (const unsigned char c : s)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

void sd_path_holds(std::string_view in) {
  std::string_view stripped = in;
  while (!stripped.empty() && stripped.back() == '/') stripped.remove_suffix(1);
  const auto got = helix::client::sd_path(in);
  if (!got) {
    check(got.error().kind == helix::client::HelixError::Kind::Invalid);
    check(got.error().message() == "\"" + std::string(stripped) + "\" is not a path on the SD card.");
    return;
  }
  check(*got == stripped);
  check(*got == "/sdcard" || got->starts_with("/sdcard/"));
  check(got->find('\0') == std::string::npos && got->find('\r') == std::string::npos &&
        got->find('\n') == std::string::npos);
  check(("/" + *got + "/").find("/../") == std::string::npos);
  check(helix::client::sd_path(*got) == got);
  check(sendable(helix::client::query_value(*got)));
}

void url_path_holds(std::string_view in) {
  const std::string out = helix::client::url_path(in);
  check(sendable(out));
  check(out.find('#') == std::string::npos);
  // A backslash separates path segments, but a query keeps it.
  check(out.substr(0, out.find('?')).find('\\') == std::string::npos);
  check(helix::client::url_path(out) == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  sd_path_holds(in);
  url_path_holds(in);
  return 0;
}
