#pragma once
// The session's time constants.
#include <chrono>
#include <cstdint>
#include <vector>

namespace helix::session {

struct Timing {
  // Wait before the next full search after one found nothing, by attempt;
  // the last entry repeats, an empty list means 30 s.
  std::vector<std::chrono::milliseconds> backoff;
  std::chrono::milliseconds poll_focused;
  std::chrono::milliseconds poll_unfocused;
  // Total time-out of one status request.
  std::chrono::milliseconds status_timeout;
  // Pause between a wake-up and the status request it brings forward.
  std::chrono::milliseconds wake_delay;
  // While waiting after a failed search: the known addresses are probed this
  // long after the wait began, then this long after each pass ended.
  std::chrono::milliseconds recheck;
  // Minimum spacing of published search-progress notes.
  std::chrono::milliseconds progress_every;
  // Failed status requests in a row after which the unit counts as lost.
  std::uint32_t misses;

  // The values the program runs with.
  static Timing defaults();

  // The wait before the search after attempt `attempt` failed.
  std::chrono::milliseconds backoff_for(std::uint32_t attempt) const;

  bool operator==(const Timing&) const = default;
};

}  // namespace helix::session
