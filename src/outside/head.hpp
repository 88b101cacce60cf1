#pragma once
// The head of one HTTP response, read from its header lines as they arrive,
// so a caller can judge an answer before any of its body is read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace outside {

struct Head {
  unsigned status = 0;
  // The raw value of the first Content-Type header, when there is one.
  std::optional<std::string> content_type;
  // The body's exact size, when the response declares it (Content-Length
  // without a transfer coding).
  std::optional<std::uint64_t> declared_length;
  std::optional<std::string> location;

  bool operator==(const Head&) const = default;
};

// Feeds one response's lines: the status line, header lines, then the blank
// line that ends the head. A new status line starts a new head (redirects and
// interim answers each have their own).
class HeadReader {
 public:
  // One line as it came, with or without its line break. True when this
  // line ended the head.
  bool line(std::string_view text);
  const Head& head() const;
  bool complete() const { return complete_; }

 private:
  Head head_;
  std::optional<std::string> length_text_;
  bool chunked_or_coded_ = false;
  bool complete_ = false;
};

// The status code of a status line ("HTTP/1.1 404 Not Found" gives 404).
std::optional<unsigned> status_of(std::string_view status_line);

}  // namespace outside
