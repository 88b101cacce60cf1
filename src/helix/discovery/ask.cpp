#include "helix/discovery/ask.hpp"

#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace helix::discovery {

namespace asio = boost::asio;
using client::HelixError;

Answer Answer::found(Candidate candidate) {
  return Answer{Found{std::make_unique<Candidate>(std::move(candidate))}};
}

Candidate* Answer::candidate() {
  auto* f = std::get_if<Found>(&value);
  return f ? f->candidate.get() : nullptr;
}

const Candidate* Answer::candidate() const {
  const auto* f = std::get_if<Found>(&value);
  return f ? f->candidate.get() : nullptr;
}

std::string_view debug(const Answer& answer) {
  static constexpr std::string_view NAMES[] = {"Found", "NotAUnit", "Refused", "NoAnswer",
                                               "Unreachable"};
  return NAMES[answer.value.index()];
}

asio::awaitable<Answer> ask(client::HelixClient& client, model::DeviceAddr addr, AskTiming timing) {
  const auto home = co_await asio::this_coro::executor;
  for (int attempt = 1;; ++attempt) {
    client::StatusResult status = co_await client.identify(addr, timing.timeout);
    // The probe may end on its connection's strand; what follows belongs to
    // the search, which runs where it started. A cancelled search stops here.
    co_await asio::post(home, asio::use_awaitable);
    if (status) co_return Answer::found(Candidate{std::move(addr), std::move(*status)});

    const auto kind = status.error().kind;
    if (kind != HelixError::Kind::Unreachable && kind != HelixError::Kind::Timeout)
      co_return Answer{Answer::NotAUnit{}};
    if (attempt == 2) co_return Answer{Answer::NoAnswer{}};
    asio::steady_timer pause(home, timing.pause);
    co_await pause.async_wait(asio::use_awaitable);
  }
}

}  // namespace helix::discovery
