/*
 * Searches for units in stages, from cheapest to widest, and stops at the first stage that finds
 * one. Broadcast Hello comes first, with each permitted answerer confirmed by a status probe; then
 * follow a sweep of the near addresses, a second try of those marked for retry, and a sweep of the
 * far ones. If all of that finds nothing, the sweep counts decide whether a hint is given.
 */
#include "helix/discovery/find_units.hpp"

#include <functional>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "helix/discovery/ask.hpp"
#include "helix/discovery/bounded.hpp"
#include "helix/discovery/hello.hpp"
#include "helix/discovery/networks.hpp"
#include "helix/discovery/sweep.hpp"
#include "logging/log.hpp"
#include "text/unicode.hpp"

namespace helix::discovery {

namespace asio = boost::asio;

asio::awaitable<std::vector<Candidate>> discover(client::HelixClient& client,
                                                 std::vector<asio::ip::udp::endpoint> targets,
                                                 std::uint16_t port, Settings settings) {
  const std::vector<Heard> heard = co_await hello(std::move(targets), settings.hello);
  if (heard.empty()) co_return std::vector<Candidate>{};

  // A filter in the settings replaces the private-network test altogether; it is not applied on
  // top of it.
  const std::function<bool(const address_v4&)> may_ask =
      settings.may_ask ? std::move(settings.may_ask) : is_private_ipv4;
  std::vector<model::DeviceAddr> asked;
  for (const Heard& h : heard) {
    logging::info(LOG_TARGET, fmt::format("{} answered Hello: {}", h.addr.to_string(), text::debug_quoted(h.text)));
    if (may_ask(h.addr)) {
      asked.push_back({h.addr.to_string(), port});
    } else {
      logging::debug(LOG_TARGET, fmt::format("{} is not on a private network; it is not asked.",
                                             h.addr.to_string()));
    }
  }

  std::vector<Candidate> found;
  std::mutex collect;  // the asks may finish on several threads
  // The lambda refers to locals of this frame, which is sound because run_bounded comes back only
  // after every job has ended. The list of addresses is complete by now, so its elements stay put.
  co_await run_bounded(asked.size(), MAX_PROBES, [&](std::size_t i) -> asio::awaitable<void> {
    Answer answer = co_await ask(client, asked[i], settings.ask);
    if (Candidate* c = answer.candidate()) {
      // Taken after the probe has been awaited and held just for the push, so the lock never spans
      // a suspension.
      std::lock_guard lock(collect);
      found.push_back(std::move(*c));
    }
  });
  // Keeps a cancelled search from logging and returning a partial list as its result.
  co_await stop_if_abandoned();
  sort_by_host(found);
  logging::info(LOG_TARGET,
                fmt::format("{} unit(s) answered Hello; {} confirmed.", heard.size(), found.size()));
  co_return found;
}

asio::awaitable<SearchResult> find_units(Plan plan, client::HelixClient& client, Progress progress,
                                         Settings settings) {
  SearchResult result;
  // Decided on the sweep addresses alone, so with none of them the broadcasts are not used either.
  if (plan.near.empty() && plan.far.empty()) {
    result.hint = Hint::Offline;
    co_return result;
  }

  result.units = co_await discover(client, std::move(plan.broadcasts), plan.port, settings);
  if (!result.units.empty()) co_return result;

  SweepResult near = co_await sweep(client, std::move(plan.near), NEAR_CONNECT, progress, settings);
  if (!near.found.empty()) {
    result.units = std::move(near.found);
    co_return result;
  }
  // Only the retry list is moved out of near; its counts are still needed for the hint below.
  SweepResult again = co_await sweep(client, std::move(near.retry), RETRY_CONNECT, progress, settings);
  if (!again.found.empty()) {
    result.units = std::move(again.found);
    co_return result;
  }
  SweepResult far = co_await sweep(client, std::move(plan.far), FAR_CONNECT, progress, settings);
  if (!far.found.empty()) {
    result.units = std::move(far.found);
    co_return result;
  }

  // The second chances do not count: their addresses were counted once already.
  const std::uint64_t total = near.total + far.total;
  const std::uint64_t unreachable = near.unreachable + far.unreachable;
  // One address that failed differently rules the hint out: 10 of 10 near and 19 of 20 far
  // unreachable give 29 against 30. The lower bound keeps a handful of failures from counting as
  // proof.
  if (total > DENIED_ABOVE && unreachable == total) result.hint = Hint::LocalNetworkDenied;
  co_return result;
}

}  // namespace helix::discovery
