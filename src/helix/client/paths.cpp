/*
 * Prepares two kinds of path for requests. sd_path accepts or refuses, and changes nothing but
 * trailing slashes. url_path refuses nothing: it splits the path into segments, drops or encodes
 * bytes, resolves dot segments, then joins what is left and adds the query. Path and query have
 * separate encoding rules.
 */
#include "helix/client/paths.hpp"

#include <algorithm>
#include <vector>

#include "text/unicode.hpp"

namespace helix::client {

std::expected<std::string, HelixError> sd_path(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto refused = [&] {
    return std::unexpected(HelixError::invalid("\"" + std::string(path) + "\" is not a path on the SD card."));
  };
  // The slash in the prefix matters: "/sdcard/a" passes and "/sdcardx" doesn't. "/sdcard/" has
  // already been cut to "/sdcard".
  if (path != "/sdcard" && !path.starts_with("/sdcard/")) return refused();
  // The length 3 is needed because the set starts with a NUL; taken as a plain C string it would
  // be empty and match nothing.
  if (path.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return refused();
  // Compares whole parts, so "/sdcard/a..b" passes and "/sdcard/../b" is refused. For the last
  // part min turns npos into the size, which puts at past the end and stops the loop.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (path.substr(at, slash - at) == "..") return refused();
    at = slash + 1;
  }
  return std::string(path);
}

namespace {

bool c0_or_above_tilde(unsigned char c) { return c < 0x20 || c > 0x7E; }

// What a URL's path may not hold as it is; "?" and "#" end the path instead.
bool path_encodes(unsigned char c) {
  return c0_or_above_tilde(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`' ||
         c == '{' || c == '}';
}

// The same for the query of an http URL; "#" ends the query.
bool query_encodes(unsigned char c) {
  return c0_or_above_tilde(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '\'';
}

// The byte is unsigned so that both halves are valid indexes into HEX: 0xE9 gives "%E9".
void append_encoded(std::string& out, unsigned char c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '%';
  out += HEX[c >> 4];
  out += HEX[c & 0x0F];
}

bool dropped(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Segments already encoded, so "%2e" spells a dot as well.
bool single_dot(std::string_view s) { return s == "." || text::ascii_iequals(s, "%2e"); }
bool double_dot(std::string_view s) {
  return s == ".." || text::ascii_iequals(s, ".%2e") || text::ascii_iequals(s, "%2e.") ||
         text::ascii_iequals(s, "%2e%2e");
}

}  // namespace

std::string url_path(std::string_view relative) {
  // A URL parser drops controls and spaces at the end of the whole text.
  while (!relative.empty() && static_cast<unsigned char>(relative.back()) <= 0x20)
    relative.remove_suffix(1);

  std::vector<std::string> segments;
  std::string segment;
  std::size_t i = 0;
  for (;; ++i) {
    const bool end = i == relative.size();
    // Only the end flag marks the end of the text; a NUL inside it is an ordinary byte here and is
    // encoded as "%00".
    const char c = end ? '\0' : relative[i];
    // Dropped before the segment is compared, so two dots with a tab between them still count as
    // "..".
    if (!end && dropped(c)) continue;
    const bool slash = c == '/' || c == '\\';
    if (end || slash || c == '?' || c == '#') {
      if (double_dot(segment)) {
        // "a/b/../c" gives "a/c". With no segment left to remove, ".." has no effect and can't
        // climb above the root.
        if (!segments.empty()) segments.pop_back();
        // A dot segment at the end leaves an empty one behind, which keeps the slash: "a/b/.."
        // gives "a/".
        if (!slash) segments.emplace_back();
      } else if (single_dot(segment)) {
        if (!slash) segments.emplace_back();
      } else {
        segments.push_back(std::move(segment));
      }
      // The segment may just have been moved from, so it is cleared to a known state before reuse.
      segment.clear();
      if (!slash) break;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    if (path_encodes(b))
      append_encoded(segment, b);
    else
      segment += c;
  }

  std::string out;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (s > 0) out += '/';
    out += segments[s];
  }
  // The loop stopped with i at the "?", the "#" or the end, and only a "?" starts a query.
  if (i < relative.size() && relative[i] == '?') {
    out += '?';
    for (++i; i < relative.size() && relative[i] != '#'; ++i) {
      const auto b = static_cast<unsigned char>(relative[i]);
      if (dropped(relative[i])) continue;
      if (query_encodes(b))
        append_encoded(out, b);
      else
        out += relative[i];
    }
  }
  return out;
}

}  // namespace helix::client
