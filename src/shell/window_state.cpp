/*
 * Turns the window's state into JSON text and back, and keeps that text in a small file. Loading
 * reads a limited number of bytes and checks each field it takes, so a damaged file gives none and
 * not a half-filled state. Saving reports the first step that failed.
 */
#include "shell/window_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/write.hpp"
#include "json/json.hpp"

namespace shell {

namespace {

constexpr int MAX_COORD = 32767;
// A state file is a few dozen bytes; anything far bigger is not one.
constexpr std::size_t MAX_STATE_BYTES = 4096;

// The range is checked at 64 bits, before the cast: 4294968096 would turn into 800 as a 32-bit
// int, but is refused here.
std::optional<int> int_in(const json::Value& v, int low, int high) {
  if (!v.is_number_integer()) return std::nullopt;
  const auto n = v.get<std::int64_t>();
  if (n < low || n > high) return std::nullopt;
  return static_cast<int>(n);
}

std::optional<std::string> read_small(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // One byte more than the limit: a file of exactly 4096 bytes passes, while a longer one shows
  // itself at 4097 and is read no further.
  std::string bytes(MAX_STATE_BYTES + 1, '\0');
  std::size_t got = 0;
  bool ok = true;
  // One read may bring fewer bytes than asked for, so the loop goes on until 0 marks the end of
  // the file or the buffer is full. A read broken off by a signal is simply repeated.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok || got > MAX_STATE_BYTES) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::string window_state_text(const WindowState& s) {
  json::Value v = json::Value::object();
  v["width"] = s.width;
  v["height"] = s.height;
  v["x"] = s.x ? json::Value(*s.x) : json::Value(nullptr);
  v["y"] = s.y ? json::Value(*s.y) : json::Value(nullptr);
  v["maximized"] = s.maximized;
  v["fullscreen"] = s.fullscreen;
  return json::dump(v);
}

std::optional<WindowState> window_state_from_text(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& v = *parsed;
  WindowState s;
  const auto width = v.contains("width") ? int_in(v["width"], 1, MAX_COORD) : std::nullopt;
  const auto height = v.contains("height") ? int_in(v["height"], 1, MAX_COORD) : std::nullopt;
  // The sizes are the only fields that must be there; the others keep their defaults when absent.
  if (!width || !height) return std::nullopt;
  s.width = *width;
  s.height = *height;
  // A missing or null position stays unset, but one that is present and wrong, such as 40000,
  // discards the whole state.
  for (auto [key, out] : {std::pair{"x", &s.x}, std::pair{"y", &s.y}}) {
    if (!v.contains(key) || v[key].is_null()) continue;
    *out = int_in(v[key], -MAX_COORD, MAX_COORD);
    if (!*out) return std::nullopt;
  }
  for (auto [key, out] : {std::pair{"maximized", &s.maximized}, std::pair{"fullscreen", &s.fullscreen}}) {
    if (!v.contains(key)) continue;
    // A null flag is refused, unlike a null position; it may only be left out.
    if (!v[key].is_boolean()) return std::nullopt;
    *out = v[key].get<bool>();
  }
  return s;
}

std::optional<WindowState> load_window_state(const std::filesystem::path& folder) {
  auto bytes = read_small(folder / WINDOW_STATE_FILE);
  if (!bytes) return std::nullopt;
  return window_state_from_text(*bytes);
}

std::expected<void, std::string> save_window_state(const std::filesystem::path& folder, const WindowState& state) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  const auto path = folder / WINDOW_STATE_FILE;
  // The temporary file lies in the same folder because a rename cannot cross file systems.
  auto temporary = path;
  temporary += ".tmp";
  if (ec = files::write_all(temporary, window_state_text(state), files::Mode::Replace); ec)
    return std::unexpected(ec.message());
  std::filesystem::rename(temporary, path, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace shell
