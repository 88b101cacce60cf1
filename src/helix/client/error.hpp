#pragma once
// Every unit failure, with the code and message the page shows.
#include <cstdint>
#include <string>
#include <string_view>

#include "helix/model/device_addr.hpp"
#include "json/json.hpp"

namespace helix::client {

struct HelixError {
  enum class Kind : std::uint8_t {
    Unreachable,
    Timeout,
    Http,
    BadReply,
    NotAHelix,
    NotConnected,
    Addr,
    Invalid,
  };

  Kind kind = Kind::BadReply;
  // Unreachable, Timeout: the failure arose while opening the connection, so
  // the unit cannot have received the request.
  bool while_connecting = false;
  std::uint16_t status = 0;            // Http
  model::DeviceAddr addr;              // NotAHelix
  model::AddrError addr_error{};       // Addr
  std::string sentence;                // Invalid

  static HelixError of(Kind k) {
    HelixError e;
    e.kind = k;
    return e;
  }
  static HelixError unreachable(bool while_connecting) {
    HelixError e = of(Kind::Unreachable);
    e.while_connecting = while_connecting;
    return e;
  }
  static HelixError timeout(bool while_connecting) {
    HelixError e = of(Kind::Timeout);
    e.while_connecting = while_connecting;
    return e;
  }
  static HelixError http(std::uint16_t status) {
    HelixError e = of(Kind::Http);
    e.status = status;
    return e;
  }
  static HelixError bad_reply() { return of(Kind::BadReply); }
  static HelixError not_a_helix(model::DeviceAddr addr) {
    HelixError e = of(Kind::NotAHelix);
    e.addr = std::move(addr);
    return e;
  }
  static HelixError not_connected() { return of(Kind::NotConnected); }
  static HelixError from_addr(model::AddrError error) {
    HelixError e = of(Kind::Addr);
    e.addr_error = std::move(error);
    return e;
  }
  static HelixError invalid(std::string sentence) {
    HelixError e = of(Kind::Invalid);
    e.sentence = std::move(sentence);
    return e;
  }

  // Unreachable or Timeout: nothing answered, so asking again may still reach
  // the unit.
  constexpr bool no_answer() const { return kind == Kind::Unreachable || kind == Kind::Timeout; }

  std::string_view code() const;
  std::string message() const;
  // {"code": ..., "message": ...}, the rejection value of a failing command.
  json::Value serialize() const;

  bool operator==(const HelixError&) const = default;
};

}  // namespace helix::client
