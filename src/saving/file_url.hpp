#pragma once
// The local path a dialog's "file:" URL stands for.
#include <expected>
#include <string>
#include <string_view>

namespace saving {

// "file:///a/b%20c" and "file://localhost/a/b%20c" give "/a/b c"; any other
// URL fails with the reason.
std::expected<std::string, std::string> local_path_of(std::string_view url);

}  // namespace saving
