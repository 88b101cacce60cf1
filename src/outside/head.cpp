/*
 * Collects the status and a few fields from response header lines fed one at a time. A status line
 * starts a fresh head, so after a redirect or an interim answer the last response is the one that
 * remains. line() returns true just at the blank line that ends a head, and the declared length is
 * settled there, once every field has been seen.
 */
#include "outside/head.hpp"

#include <charconv>

namespace outside {

namespace {

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text must be a number: "12a", "+5", an empty text and a value beyond 64 bits all give
// none.
std::optional<std::uint64_t> digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<unsigned> status_of(std::string_view line) {
  if (!line.starts_with("HTTP/")) return std::nullopt;
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // substr may return fewer than three characters, so "HTTP/1.1 20" is refused by the size check
  // before code[2] is read.
  auto code = line.substr(space + 1, 3);
  if (code.size() != 3) return std::nullopt;
  for (char c : code)
    if (c < '0' || c > '9') return std::nullopt;
  return static_cast<unsigned>((code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0'));
}

bool HeadReader::line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (auto status = status_of(text)) {
    *this = HeadReader{};
    head_.status = *status;
    return false;
  }
  // Lines after the blank one, such as trailers, cannot change a finished head; only a new status
  // line, tested above, can.
  if (complete_) return false;
  if (text.empty()) {
    complete_ = true;
    // A transfer coding makes the length the coded one, not the body's.
    if (length_text_ && !chunked_or_coded_) head_.declared_length = digits(*length_text_);
    return true;
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const auto name = text.substr(0, colon);
  const auto value = trim_ows(text.substr(colon + 1));
  if (equals_ascii_ci(name, "content-type")) {
    // The first value wins when the field is repeated.
    if (!head_.content_type) head_.content_type = std::string(value);
  } else if (equals_ascii_ci(name, "content-length")) {
    // A repeated equal length is harmless, but "12" followed by "13" sets the flag, and the head
    // then declares no length.
    if (!length_text_) length_text_ = std::string(value);
    // Two different lengths declare nothing that can be trusted.
    else if (*length_text_ != value) chunked_or_coded_ = true;
  } else if (equals_ascii_ci(name, "transfer-encoding")) {
    chunked_or_coded_ = true;
  } else if (equals_ascii_ci(name, "location")) {
    if (!head_.location) head_.location = std::string(value);
  }
  return false;
}

// The reference stays tied to this reader, and the next status line resets what it shows; copy the
// head to keep it.
const Head& HeadReader::head() const { return head_; }

}  // namespace outside
