#pragma once
// Free text (names, search texts, USB path segments) placed in a B-series
// query. The unit's CGI looks for its command words anywhere in the query
// string, so a value holding one would run that command; every occurrence
// has its first letter percent-encoded, which the unit decodes only after it
// has picked the command.
#include <span>
#include <string>
#include <string_view>

namespace helix::b_series {

// The unit's command words, all of them, as it matches them (case-sensitive).
std::span<const std::string_view> command_words();

// Unreserved ASCII is copied; everything else, and the first character of
// every command word (overlapping ones too), as %XX per UTF-8 byte with
// upper-case hex.
std::string guarded_query_value(std::string_view text);

}  // namespace helix::b_series
