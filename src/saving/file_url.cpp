/*
 * Converts a "file:" URL to a path by checking the scheme and host, cutting off query and
 * fragment, and undoing the percent escapes once. The decoded path is then compared with the
 * escaped one, so that no escape can add a separator. Every refusal returns the same message,
 * quoting the URL.
 */
#include "saving/file_url.hpp"

#include <cctype>

namespace saving {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only `s` is folded, so `prefix` must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::expected<std::string, std::string> local_path_of(std::string_view url) {
  const std::string not_local = "\"" + std::string(url) + "\" is not a file on this computer";
  if (!starts_with_nocase(url, "file://")) return std::unexpected(not_local);
  std::string_view rest = url.substr(7);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::unexpected(not_local);
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !starts_with_nocase(host, "localhost")) return std::unexpected(not_local);
  // The test above matches a prefix only; the length of nine rules out "localhost.example".
  if (!host.empty() && host.size() != 9) return std::unexpected(not_local);
  rest = rest.substr(slash);
  // Cut before decoding, so that an escaped "%3F" or "%23" stays part of the file name.
  if (const std::size_t end = rest.find_first_of("?#"); end != std::string_view::npos)
    rest = rest.substr(0, end);

  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A "%" without two hex digits after it is kept as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // No file name holds a NUL or a "/", so an escaped one names no file.
  if (path.find('\0') != std::string::npos) return std::unexpected(not_local);
  // Counts the separators before decoding and takes off those after it. "/a%2Fb" has one before
  // and two after, so the count wraps to a nonzero value and the URL is refused.
  std::size_t slashes = 0;
  for (const char c : rest) slashes += c == '/';
  for (const char c : path) slashes -= c == '/';
  if (slashes != 0) return std::unexpected(not_local);
  return path;
}

}  // namespace saving
