#pragma once
// The waits of a search and the two places where tests stand in for the
// network: the probe connection and the rule for whom a Hello answer may
// send us to. The defaults are the program's.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "helix/discovery/hello.hpp"

namespace helix::discovery {

using Duration = std::chrono::steady_clock::duration;

inline constexpr std::string_view LOG_TARGET = "dorvane_lib::helix::discovery";

// Probes under way at once, in a sweep and among the asks after a Hello.
inline constexpr std::size_t MAX_PROBES = 128;

// What one probe connection of a sweep ended in.
enum class Reach : std::uint8_t {
  Connected,
  Refused,      // something is there, but nothing listens on the port
  Unreachable,  // host or network unreachable: the system would not let it out
  NoAnswer,     // timed out, or failed in any other way
};

// Opens one probe connection within the time-out and closes it at once.
// Cancelling the caller abandons it and closes its socket.
using Connector =
    std::function<boost::asio::awaitable<Reach>(boost::asio::ip::tcp::endpoint, Duration)>;

// Called with (0, total) when a sweep starts and after every address with the
// finished count. On a multi-threaded executor that is not a strand it may be
// called from several threads at once.
using Progress = std::function<void(std::uint64_t finished, std::uint64_t total)>;

// One address's status probe: the identification's time-out, and the pause
// before the second attempt when nothing answered the first.
struct AskTiming {
  Duration timeout = std::chrono::milliseconds(2500);
  Duration pause = std::chrono::milliseconds(200);
};

struct Settings {
  HelloTiming hello{};
  AskTiming ask{};
  // Unset: real sockets (connect_probe).
  Connector connect;
  // Which Hello senders are asked. Unset: private IPv4 addresses only, so
  // that a stray answer can never point our HTTP probes at the internet.
  std::function<bool(const boost::asio::ip::address_v4&)> may_ask;
};

}  // namespace helix::discovery
