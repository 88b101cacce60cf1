#pragma once
// The remembered unit address in "device.json" in the application's data
// folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "helix/model/device_addr.hpp"
#include "helix/session/address_store.hpp"

namespace store {

inline constexpr std::string_view DEVICE_FILE = "device.json";
inline constexpr std::string_view LOG_TARGET = "dorvane_lib::store";

// The file's whole content for an address: {"device": {"host", "port"}},
// indented by two spaces, with no line break after the closing brace.
std::string serialize_saved(const helix::model::DeviceAddr& device);

// Reads a file's content back. Any object whose single "device" member is an
// address is accepted, whatever the white space and other members. The host
// must pass the typed-address host rule and the port must not be 0, because
// the host ends up in every request URL.
std::optional<helix::model::DeviceAddr> parse_saved(std::string_view text);

class FileStore final : public helix::session::AddressStore {
 public:
  // The file lives in `folder`, which need not exist yet.
  explicit FileStore(const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return path_; }

  std::optional<helix::model::DeviceAddr> load() override;

  // Writes "device.json.tmp" and renames it over "device.json", so readers
  // see the old address or the new one. A failure is logged as a warning;
  // the temporary file stays behind after a failed rename.
  void save(const helix::model::DeviceAddr& device) override;

 private:
  std::filesystem::path path_;
};

}  // namespace store
