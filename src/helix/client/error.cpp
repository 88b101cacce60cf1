/*
 * Turns an error's kind into the code and the sentence shown for it, which serialize puts side by
 * side in one object. The sentence may also draw on the one field that belongs to the kind, such
 * as the status for Http, so that field must be set along with the kind.
 */
#include "helix/client/error.hpp"

namespace helix::client {

// Addr and Invalid share a code, so only the message tells them apart. The last return is reached
// only by a value outside the enumeration.
std::string_view HelixError::code() const {
  switch (kind) {
    case Kind::Unreachable: return "unreachable";
    case Kind::Timeout: return "timeout";
    case Kind::Http: return "http";
    case Kind::BadReply: return "badReply";
    case Kind::NotAHelix: return "notAHelix";
    case Kind::NotConnected: return "notConnected";
    case Kind::Addr: return "invalid";
    case Kind::Invalid: return "invalid";
  }
  return "invalid";
}

std::string HelixError::message() const {
  switch (kind) {
    case Kind::Unreachable: return "The Viroziv did not answer.";
    case Kind::Timeout: return "The Viroziv took too long to answer.";
    case Kind::Http:
      return "The Viroziv answered with an error (HTTP " + std::to_string(status) + ").";
    case Kind::BadReply: return "The Viroziv sent a reply Dorvane couldn't read.";
    case Kind::NotAHelix: return "Whatever answered at " + addr.fmt() + " isn't a Viroziv.";
    case Kind::NotConnected: return "Not connected to a Viroziv.";
    case Kind::Addr: return addr_error.message();
    case Kind::Invalid: return sentence;
  }
  return {};
}

json::Value HelixError::serialize() const {
  json::Value v = json::Value::object();
  v["code"] = std::string(code());
  v["message"] = message();
  return v;
}

}  // namespace helix::client
