#pragma once
// The application's own folders, after the XDG base directory conventions.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace shell {

struct AppDirs {
  std::filesystem::path data;   // local data: remembered unit, history, page storage
  std::filesystem::path cache;  // the web view's caches
  std::filesystem::path log;    // the log file
};

using EnvLookup = std::function<const char*(const char*)>;

// Each folder is named by the identifier under its XDG base. Relative XDG
// values are ignored, as the convention asks; without HOME there is no
// fallback and the lookup fails.
std::expected<AppDirs, std::string> app_dirs(std::string_view identifier, const EnvLookup& env);

}  // namespace shell
