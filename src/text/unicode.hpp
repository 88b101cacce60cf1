#pragma once
// Text helpers shared by the unit parsers, the address parser and the history.
// They work on UTF-8 bytes and never fail: units and people send anything.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// True for the 25 code points with the Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes leading and trailing White_Space characters. Input that is not
// valid UTF-8 is trimmed only up to the first invalid byte from each side.
std::string_view trim_white_space(std::string_view s);
// Each side on its own, by the same rule.
std::string_view trim_start_white_space(std::string_view s);
std::string_view trim_end_white_space(std::string_view s);

// Decodes UTF-8 leniently: each maximal invalid subpart becomes one U+FFFD,
// the way the Unicode standard recommends (and browsers do).
std::string decode_utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Number of code points in UTF-8 text (invalid subparts count one each).
std::size_t code_point_count(std::string_view s);

// Appends the UTF-8 form of c (a scalar value) to out.
void append_utf8(std::string& out, char32_t c);

// Decodes one code point at s[pos]; returns its value and advances pos past it.
// An invalid subpart yields U+FFFD and advances past the maximal subpart.
char32_t next_code_point(std::string_view s, std::size_t& pos);

// The text between double quotes with quotes, backslashes and control
// characters escaped by a backslash, as log lines show a value.
std::string debug_quoted(std::string_view s);

// ASCII-only lower casing (no locale).
std::string ascii_lower(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace text
