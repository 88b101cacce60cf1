#pragma once
// Paths the page hands over for a unit request: SD-card paths, checked before
// they go into a query, and unit-relative cover paths, which go into the URL
// as they are and so need the encoding a URL parser would give them.
#include <expected>
#include <string>
#include <string_view>

#include "helix/client/error.hpp"

namespace helix::client {

// An SD-card path without its trailing slashes: "/sdcard" or below it, no ".."
// part, no NUL, CR or LF. Anything else is Invalid, naming the path as it
// stood without its trailing slashes.
std::expected<std::string, HelixError> sd_path(std::string_view path);

// The path and query of a URL relative to a unit's root, as the URL rules
// serialise them: tabs and line breaks dropped, trailing controls and spaces
// dropped, dot segments resolved, the fragment left out, and what a path or a
// query may not hold percent-encoded ("%" itself stays). The result is the
// URL's path without its first "/", then its query; it holds no byte at or
// below 0x20 or from 0x7F up.
std::string url_path(std::string_view relative);

}  // namespace helix::client
