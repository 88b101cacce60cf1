#pragma once
// When a failed unit request is tried again, and how long to wait first.
#include <array>
#include <chrono>
#include <cstdint>

#include "helix/client/error.hpp"

namespace helix::client {

enum class Retry : std::uint8_t {
  Never = 0,
  // After an unreachable unit or a time-out, whatever stage it reached.
  OnNoAnswer = 1,
  // Only when no connection was made, so the unit cannot have acted on the
  // request: safe for requests that change something.
  OnNoConnection = 2,
};

// The waits before the second and the third attempt; there is no fourth.
inline constexpr std::array<std::chrono::milliseconds, 2> RETRY_WAITS{
    std::chrono::milliseconds(150), std::chrono::milliseconds(450)};

// Whether `error` lets `retry` try once more. HTTP errors and oversized or
// unreadable replies never do: the unit answered.
constexpr bool retry_allows(Retry retry, const HelixError& error) {
  switch (retry) {
    case Retry::Never: return false;
    case Retry::OnNoAnswer: return error.no_answer();
    case Retry::OnNoConnection: return error.no_answer() && error.while_connecting;
  }
  return false;
}

}  // namespace helix::client
