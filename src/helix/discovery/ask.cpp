/*
 * Probes one address for a unit and sorts the outcome into an Answer. A status becomes Found, an
 * error that still shows something answered becomes NotAUnit, and silence is tried once more
 * before it becomes NoAnswer.
 */
#include "helix/discovery/ask.hpp"

#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "helix/discovery/bounded.hpp"

namespace helix::discovery {

namespace asio = boost::asio;

Answer Answer::found(Candidate candidate) {
  return Answer{Found{std::make_unique<Candidate>(std::move(candidate))}};
}

// The pointer is borrowed: the Answer keeps ownership, so it must outlive any use of it.
Candidate* Answer::candidate() {
  auto* f = std::get_if<Found>(&value);
  return f ? f->candidate.get() : nullptr;
}

const Candidate* Answer::candidate() const {
  const auto* f = std::get_if<Found>(&value);
  return f ? f->candidate.get() : nullptr;
}

std::string_view debug(const Answer& answer) {
  // Indexed by the variant's position, so the names must keep the order of the alternatives in
  // Answer::value.
  static constexpr std::string_view NAMES[] = {"Found", "NotAUnit", "Refused", "NoAnswer",
                                               "Unreachable"};
  return NAMES[answer.value.index()];
}

asio::awaitable<Answer> ask(client::HelixClient& client, model::DeviceAddr addr, AskTiming timing) {
  const auto home = co_await asio::this_coro::executor;
  for (int attempt = 1;; ++attempt) {
    client::StatusResult status = co_await client.identify(addr, timing.timeout);
    // A probe cut short by a cancelled search fails like no answer; the
    // search stops here instead.
    co_await stop_if_abandoned();
    if (status) co_return Answer::found(Candidate{std::move(addr), std::move(*status)});

    // Something did answer, so a second try is pointless.
    if (!status.error().no_answer()) co_return Answer{Answer::NotAUnit{}};
    // Tested before the pause, so a silent address costs at most two time-outs and one pause.
    if (attempt == 2) co_return Answer{Answer::NoAnswer{}};
    asio::steady_timer pause(home, timing.pause);
    co_await pause.async_wait(asio::use_awaitable);
  }
}

}  // namespace helix::discovery
