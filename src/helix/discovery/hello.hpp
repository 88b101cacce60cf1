#pragma once
// The UDP "Hello" that units answer: the quickest way to find a unit.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/udp.hpp>

namespace helix::discovery {

// One answer to Hello.
struct Heard {
  std::string text;                   // as sent, trimmed, at most 120 characters
  boost::asio::ip::address_v4 addr;   // the sender
  bool operator==(const Heard&) const = default;
};

// The collection window: answers are gathered until FIRST_WAIT when nobody
// answers; after the first answer at t, until max(t, RESEND_AT) + AFTER_FIRST,
// but never past FIRST_WAIT. The targets get a second Hello at RESEND_AT.
struct HelloTiming {
  std::chrono::milliseconds first_wait{800};
  std::chrono::milliseconds resend_at{250};
  std::chrono::milliseconds after_first{300};
};

inline constexpr std::size_t HEARD_TEXT_LIMIT = 120;

// Sends "Hello" to every target (twice) and returns the answers that hold
// "Viroziv", one per sender, sorted by sender address. Never fails: a socket
// that cannot be opened gives an empty list.
boost::asio::awaitable<std::vector<Heard>> hello(std::vector<boost::asio::ip::udp::endpoint> targets,
                                                 HelloTiming timing = {});

// The accept rule and the text of one datagram, apart from the socket work.
bool is_unit_answer(std::string_view datagram);
std::string heard_text(std::string_view datagram);

}  // namespace helix::discovery
