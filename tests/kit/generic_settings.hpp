#pragma once
// A Helix's generic settings on a fake unit, kept as the unit keeps them:
// "/getGenericSettings" serves the object as it stands, and a POST to
// "/setGenericSettings" is recorded byte for byte and, when it is a JSON
// object, replaces it.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "kit/fake_unit.hpp"

namespace kit {

class GenericSettings {
 public:
  // Installs both routes on `unit`; they stay valid after this object is
  // gone. Each read is answered after `read_delay`.
  GenericSettings(FakeUnit& unit, json::Value object,
                  std::chrono::milliseconds read_delay = std::chrono::milliseconds(0));

  json::Value object() const;
  // The bodies of every POST, in the order received.
  std::vector<std::string> posted() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
