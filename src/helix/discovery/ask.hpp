#pragma once
// Whether a unit answers at one address: the status probe of discovery.
#include <memory>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "helix/client/helix_client.hpp"
#include "helix/discovery/candidate.hpp"
#include "helix/discovery/settings.hpp"
#include "helix/model/device_addr.hpp"

namespace helix::discovery {

// What probing one address came to.
struct Answer {
  // A unit answered; its candidate is kept on the heap, as most answers of a
  // sweep are none and a status is large.
  struct Found {
    std::unique_ptr<Candidate> candidate;
  };
  // Something answered, but not as a unit.
  struct NotAUnit {};
  // The connection was refused (sweep only).
  struct Refused {};
  // Nothing answered in time, or the connection failed some other way.
  struct NoAnswer {};
  // Host or network unreachable (sweep only).
  struct Unreachable {};

  std::variant<Found, NotAUnit, Refused, NoAnswer, Unreachable> value;

  static Answer found(Candidate candidate);

  template <typename Variant>
  bool is() const {
    return std::holds_alternative<Variant>(value);
  }
  // The unit for Found, null otherwise.
  Candidate* candidate();
  const Candidate* candidate() const;
};

// Found, NotAUnit, Refused, NoAnswer or Unreachable.
std::string_view debug(const Answer& answer);

// Up to two identifications of `addr` within the timing's time-out each; the
// second only when nothing answered the first, after the pause. Found,
// NotAUnit (something answered, but not a unit) or NoAnswer. Logs nothing.
boost::asio::awaitable<Answer> ask(client::HelixClient& client, model::DeviceAddr addr,
                                   AskTiming timing = {});

}  // namespace helix::discovery
