/*
 * Keeps one device address in a JSON file. The two free functions deal with the text alone, and
 * FileStore adds the reading and writing around them. Loading gives none alike for a file that
 * cannot be read and for one that is malformed, and a failed save ends in a warning, so the caller
 * hears of neither.
 */
#include "store/file_store.hpp"

#include <cerrno>
#include <system_error>

#include "files/read.hpp"
#include "files/write.hpp"
#include "json/json.hpp"
#include "logging/log.hpp"
#include "text/unicode.hpp"

namespace store {

namespace {

using helix::model::DeviceAddr;

void warn_not_saved(const std::error_code& ec) {
  logging::warn(LOG_TARGET, "Could not remember the Helix's address: " + ec.message());
}

}  // namespace

std::string serialize_saved(const DeviceAddr& device) {
  json::Value saved = json::Value::object();
  saved["device"] = device.to_json();
  return json::dump_pretty(saved);
}

std::optional<DeviceAddr> parse_saved(std::string_view text) {
  if (!text::is_valid_utf8(text)) return std::nullopt;
  const auto value = json::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  const auto member = value->find("device");
  if (member == value->end()) return std::nullopt;
  // With two "device" members it would be unclear which one counts, so text with a repeated
  // top-level key is refused whole.
  if (json::repeats_top_level_key(text)) return std::nullopt;
  auto device = DeviceAddr::from_json(*member);
  if (!device || !DeviceAddr::valid_host(device->host) || device->port == 0) return std::nullopt;
  return *device;
}

FileStore::FileStore(const std::filesystem::path& folder) : path_(folder / DEVICE_FILE) {}

std::optional<DeviceAddr> FileStore::load() {
  const auto bytes = files::read_all(path_);
  if (!bytes) return std::nullopt;
  return parse_saved(*bytes);
}

void FileStore::save(const DeviceAddr& device) {
  std::error_code ec;
  // With an empty folder the path is the bare file name and has no parent, so there is nothing to
  // create.
  if (path_.has_parent_path()) {
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) return warn_not_saved(ec);
  }
  const std::string bytes = serialize_saved(device);
  std::filesystem::path temporary = path_;
  // Only the last extension is swapped and the dot is added, so the temporary file stays beside
  // the real one, where a rename can replace it.
  temporary.replace_extension("json.tmp");
  if (ec = files::write_all(temporary, bytes, files::Mode::Replace); ec) return warn_not_saved(ec);
  std::filesystem::rename(temporary, path_, ec);
  if (ec) return warn_not_saved(ec);
}

}  // namespace store
