/*
 * Turns version text into a Version and ranks two of them. Parsing peels the text from the right:
 * build metadata is cut off first, then the pre-release, and what remains must be three numbers.
 * The ordering relies on what parsing has enforced, since pre-release fields stay text and digit
 * fields are compared without being converted.
 */
#include "updates/version.hpp"

#include <algorithm>
#include <charconv>

namespace updates {

namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number without a leading zero (0 itself is fine) that fits.
std::optional<std::uint64_t> number(std::string_view s) {
  // Digits are checked first, so from_chars can fail only by overflow: 18446744073709551616, one
  // past the 64-bit maximum, gives none.
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Empty fields are kept, so "1..2" yields "1", "" and "2" and the callers can reject the gap. The
// parts are views into the caller's text.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  // The plus must be handled before the dash: in "1.0.0+a-b" the dash belongs to the metadata and
  // starts no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split_dots(text.substr(plus + 1)))
      if (!identifier_chars(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::string_view pre;
  bool has_pre = false;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    has_pre = true;
    text = text.substr(0, dash);
  }
  auto core = split_dots(text);
  if (core.size() != 3) return std::nullopt;
  Version v;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  if (has_pre) {
    for (auto part : split_dots(pre)) {
      if (!identifier_chars(part)) return std::nullopt;
      // Fields of digits alone obey the number rule, so "01" is refused while "0a" passes as a
      // word.
      if (is_digits(part) && !number(part)) return std::nullopt;
      v.pre_release.emplace_back(part);
    }
  }
  return v;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // False sorts below true: 1.0.0-rc against 1.0.0 compares false with true and is less.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() <=> b.pre_release.empty();
  const auto n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& x = a.pre_release[i];
    const auto& y = b.pre_release[i];
    const bool xn = is_digits(x), yn = is_digits(y);
    if (xn && yn) {
      // Parsed versions hold numbers without leading zeros: longer is larger.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      // At equal length, text order is numeric order; "9" against "10" was already settled by
      // size.
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // All shared fields are equal here, so the shorter list is lower: alpha comes before alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace updates
