#pragma once
// Where the session keeps the address of the unit it last connected to, so
// that the next start can try it before searching the network.
#include <optional>

#include "helix/model/device_addr.hpp"

namespace helix::session {

class AddressStore {
 public:
  virtual ~AddressStore() = default;

  // The remembered address, or none when there is none or it cannot be read.
  // Reports nothing.
  virtual std::optional<helix::model::DeviceAddr> load() = 0;

  // Remembers the address; failures are the store's own business.
  virtual void save(const helix::model::DeviceAddr& addr) = 0;
};

}  // namespace helix::session
