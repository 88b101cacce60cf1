/*
 * Works out where the program's folders lie, without creating them. Each base comes from its own
 * XDG variable if that is usable and otherwise from HOME, and the first base that cannot be found
 * ends the lookup with its error.
 */
#include "shell/dirs.hpp"

namespace shell {

namespace {

std::expected<std::filesystem::path, std::string> base(const EnvLookup& env, const char* variable,
                                                       const char* under_home) {
  if (const char* v = env(variable); v && *v && std::filesystem::path(v).is_absolute())
    return std::filesystem::path(v);
  const char* home = env("HOME");
  // HOME matters only once the variable has been passed over, so three absolute XDG values are
  // enough without it.
  if (!home || !*home || !std::filesystem::path(home).is_absolute())
    return std::unexpected(std::string("no home folder to put the application's files in (") + variable +
                           " and HOME are unset)");
  return std::filesystem::path(home) / under_home;
}

}  // namespace

std::expected<AppDirs, std::string> app_dirs(std::string_view identifier, const EnvLookup& env) {
  auto data = base(env, "XDG_DATA_HOME", ".local/share");
  if (!data) return std::unexpected(data.error());
  auto cache = base(env, "XDG_CACHE_HOME", ".cache");
  if (!cache) return std::unexpected(cache.error());
  auto state = base(env, "XDG_STATE_HOME", ".local/state");
  if (!state) return std::unexpected(state.error());
  // With identifier a.b and only HOME=/home/u set, the log folder is /home/u/.local/state/a.b.
  const std::string id(identifier);
  return AppDirs{*data / id, *cache / id, *state / id};
}

}  // namespace shell
