#pragma once
// What a B-series unit plays: seeking, shuffle, playing or queueing a library
// item, and the CD from a given track.
#include <cstdint>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

// The unit's position within the track, in thousandths, for a fraction of
// it: none when the fraction is not finite; otherwise clamped to 0..1, then
// rounded with halves away from zero.
std::optional<std::uint32_t> seek_position(double fraction);

// A CD track's library id: the disc's first track is 12,000,000.
inline constexpr std::uint64_t CD_TRACK_BASE = 12'000'000;

boost::asio::awaitable<Reply> viroziv_seek(Call& call);
boost::asio::awaitable<Reply> viroziv_set_shuffle(Call& call);
boost::asio::awaitable<Reply> viroziv_play_item(Call& call);
boost::asio::awaitable<Reply> viroziv_queue(Call& call);
boost::asio::awaitable<Reply> viroziv_play_cd(Call& call);

}  // namespace commands
