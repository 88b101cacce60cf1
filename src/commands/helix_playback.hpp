#pragma once
// Transport keys, volume, snippets and zones on the connected unit; connecting
// by a typed address; the unit's answer to Hello.
#include <array>
#include <cstdint>

#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

// The accepted snippet durations, in seconds.
inline constexpr std::array<std::uint32_t, 3> SNIPPET_SECONDS{2, 4, 8};

boost::asio::awaitable<Reply> helix_press(Call& call);
boost::asio::awaitable<Reply> helix_set_volume(Call& call);
boost::asio::awaitable<Reply> helix_set_snippet(Call& call);
boost::asio::awaitable<Reply> helix_pick_zone(Call& call);
boost::asio::awaitable<Reply> helix_connect(Call& call);
boost::asio::awaitable<Reply> helix_hello(Call& call);

}  // namespace commands
