/*
 * Supplies the default time constants and picks the wait after a failed search.
 */
#include "helix/session/timing.hpp"

#include <algorithm>

namespace helix::session {

using namespace std::chrono_literals;

Timing Timing::defaults() {
  return Timing{
      .backoff = {8s, 15s, 30s, 60s},
      .poll_focused = 1s,
      .poll_unfocused = 3s,
      .status_timeout = 2500ms,
      .wake_delay = 150ms,
      .recheck = 5s,
      .progress_every = 80ms,
      .misses = 3,
  };
}

std::chrono::milliseconds Timing::backoff_for(std::uint32_t attempt) const {
  // Must come first: size() - 1 would wrap round on an empty list. With the defaults, attempt 0
  // waits 8 s and attempt 9 is held to index 3, 60 s.
  if (backoff.empty()) return 30s;
  return backoff[std::min<std::size_t>(attempt, backoff.size() - 1)];
}

}  // namespace helix::session
