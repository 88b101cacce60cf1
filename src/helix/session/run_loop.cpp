// The run loop: search, choose, stay connected, wait; one phase at a time.
#include <fmt/format.h>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "helix/discovery/bounded.hpp"
#include "helix/session/first_of.hpp"
#include "helix/session/session.hpp"
#include "logging/log.hpp"
#include "text/unicode.hpp"

namespace helix::session {

namespace asio = boost::asio;
using discovery::Candidate;
using discovery::stop_if_abandoned;
using model::DeviceAddr;

namespace {

std::string debug_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += text::debug_quoted(texts[i]);
  }
  out += ']';
  return out;
}

// The unit access does not promise where a call resumes its caller (the unit
// client comes back where it was called, other access may finish on a strand
// of its own), and a coroutine goes on wherever it was resumed. The loop must
// go on on its own strand: its waits start there and its inboxes ring there,
// so every unit call is followed by a return to it. A call that came back
// there already (the unit client does) goes on at once, without a second
// trip. Awaited after the call rather than around it, so the result is not
// moved through a coroutine of its own.
auto back_on_strand() { return asio::dispatch(asio::use_awaitable); }

// The pauses before the loop starts over after a phase failed unexpectedly:
// doubling from the first to the longest, so a failure that comes back on
// every start neither spins nor floods the log. A start that ran as long as
// the longest pause before failing counts as healthy, and the pauses begin
// again from the first.
constexpr std::chrono::seconds FIRST_RESTART_PAUSE{1};
constexpr std::chrono::seconds LONGEST_RESTART_PAUSE{60};

std::chrono::seconds restart_pause(std::uint32_t failures_in_a_row) {
  std::chrono::seconds pause = FIRST_RESTART_PAUSE;
  for (std::uint32_t i = 1; i < failures_in_a_row && pause < LONGEST_RESTART_PAUSE; ++i) pause *= 2;
  return std::min(pause, LONGEST_RESTART_PAUSE);
}

std::string failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown exception";
  }
}

void info(const std::string& message) { logging::info(LOG_TARGET, message); }
void warn(const std::string& message) { logging::warn(LOG_TARGET, message); }

}  // namespace

asio::awaitable<void> Session::run(std::shared_ptr<Session> self,
                                   std::shared_ptr<ControlQueue> inbox) {
  const Search start{.attempt = 0, .keep_unit = false, .probe_known = true};
  Next next = start;
  std::uint32_t failures_in_a_row = 0;
  Instant started = self->clock_->now();
  for (;;) {
    // The loop runs for the session's life: a phase that throws (a listener
    // that throws, a failure that was never turned into a value) must not
    // end it, nor leave the session frozen in its last phase.
    std::exception_ptr failure;
    try {
      if (auto* s = std::get_if<Search>(&next)) {
        next = co_await self->search(*s, *inbox);
      } else if (auto* c = std::get_if<Choose>(&next)) {
        next = co_await self->choose(std::move(*c), *inbox);
      } else if (auto* st = std::get_if<Stay>(&next)) {
        next = co_await self->stay(std::move(*st), *inbox);
      } else if (auto* w = std::get_if<Wait>(&next)) {
        next = co_await self->wait(*w, *inbox);
      } else {
        co_return;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) continue;
    warn(fmt::format("The session's run loop failed: {}. Starting over.", failure_text(failure)));
    if (self->clock_->now() - started >= LONGEST_RESTART_PAUSE) failures_in_a_row = 0;
    if (failures_in_a_row < std::numeric_limits<std::uint32_t>::max()) ++failures_in_a_row;
    co_await self->clock_->sleep_for(restart_pause(failures_in_a_row));
    started = self->clock_->now();
    next = start;
  }
}

Session::Next Session::on_control(std::optional<Control> message, bool probe_known) {
  if (!message) return Stop{};
  if (auto* adopt = std::get_if<Control::Adopt>(&message->message))
    return Stay{std::move(*adopt->candidate)};
  return Search{.attempt = 0, .keep_unit = false, .probe_known = probe_known};
}

asio::awaitable<Session::Next> Session::search(Search s, ControlQueue& inbox) {
  update([&](Snapshot& st) {
    st.phase = s.keep_unit ? Phase::reconnecting : Phase::searching;
    if (!s.keep_unit) {
      st.device.reset();
      st.status.reset();
    }
    st.candidates.clear();
    st.scan.reset();
    st.hint.reset();
    st.retryAt.reset();
  });

  // Cleared the moment the search is over, won or abandoned, so a sweep probe
  // that finishes late cannot publish progress into the next phase.
  auto live = std::make_shared<std::atomic<bool>>(true);
  auto found = std::make_shared<std::optional<Found>>();
  Contender waits[] = {search_step(s, live, found), &inbox};
  const std::size_t winner = co_await first_of(waits, random_);
  live->store(false);

  if (winner == 1) co_return on_control(inbox.take(), true);
  Found f = std::move(**found);
  if (f.units.empty()) co_return Wait{.attempt = s.attempt, .hint = f.hint};
  if (f.units.size() == 1) co_return Stay{std::move(f.units.front())};
  discovery::sort_by_host(f.units);
  co_return Choose{std::move(f.units)};
}

asio::awaitable<StatusResult> Session::try_known(DeviceAddr addr) {
  StatusResult r = co_await units_->identify(addr, IDENTIFY_TIMEOUT);
  co_await back_on_strand();
  co_await stop_if_abandoned();
  if (!r && r.error().no_answer()) {
    info(fmt::format("{} didn't answer ({}). Trying once more.", addr.fmt(), r.error().message()));
    co_await clock_->sleep_for(PROBE_RETRY_WAIT);
    r = co_await units_->identify(addr, IDENTIFY_TIMEOUT);
    co_await back_on_strand();
    co_await stop_if_abandoned();
  }
  if (!r) {
    info(fmt::format("{}: {}", addr.fmt(), r.error().message()));
    info(fmt::format("No Viroziv at the remembered address {}.", addr.fmt()));
  }
  co_return r;
}

asio::awaitable<void> Session::search_step(Search s, std::shared_ptr<std::atomic<bool>> live,
                                           std::shared_ptr<std::optional<Found>> out) {
  units_->reset_connections();
  if (s.probe_known) {
    for (DeviceAddr addr : known_addresses()) {
      StatusResult r = co_await try_known(addr);
      if (r) {
        // Built in place: a list given in braces would copy its status, and
        // a candidate built apart would move it once more.
        Found found;
        found.units.emplace_back(std::move(addr), std::move(*r));
        *out = std::move(found);
        co_return;
      }
    }
  }

  const discovery::Plan plan = planner_();
  info(fmt::format("Searching {} addresses on {}.", plan.near.size() + plan.far.size(),
                   debug_list(plan.networks)));
  Progress progress = [weak = weak_from_this(), live, networks = plan.networks](
                          std::uint64_t scanned, std::uint64_t total) {
    if (!live->load()) return;
    if (auto self = weak.lock()) self->note_progress(scanned, total, networks);
  };
  Found f = co_await units_->find_units(plan, std::move(progress));
  co_await back_on_strand();
  co_await stop_if_abandoned();
  info(fmt::format("Search found {} Helix unit(s). Hint: {}.", f.units.size(),
                   discovery::debug(f.hint)));
  *out = std::move(f);
}

asio::awaitable<Session::Next> Session::choose(Choose c, ControlQueue& inbox) {
  update([&](Snapshot& st) {
    st = Snapshot{};
    st.phase = Phase::choosing;
    st.candidates = std::move(c.candidates);
  });
  co_await inbox.ready();
  co_return on_control(inbox.take(), true);
}

asio::awaitable<Session::Next> Session::stay(Stay s, ControlQueue& inbox) {
  const DeviceAddr addr = s.candidate.device;
  if (store_) {
    const auto remembered = store_->load();
    if (!remembered || *remembered != addr) store_->save(addr);
  }
  info(fmt::format("Connected to the Helix at {}.", addr.fmt()));
  update([&](Snapshot& st) {
    st = Snapshot{};
    st.phase = Phase::connected;
    st.device = addr;
    st.status = std::move(s.candidate.status);
  });

  std::uint32_t failures = 0;
  for (;;) {
    const auto interval = focused() ? timing_.poll_focused : timing_.poll_unfocused;
    Contender waits[] = {clock_->sleep_for(interval), &wake_, &inbox};
    const std::size_t winner = co_await first_of(waits, random_);

    if (winner == 2) {
      // An adopted unit is connected to at once; a rescan goes straight to
      // the network, since the unit on show is the one that answers.
      co_return on_control(inbox.take(), false);
    }
    if (winner == 1) {
      wake_.take();
      co_await clock_->sleep_for(timing_.wake_delay);
    }

    StatusResult r = co_await units_->poll_status(addr, timing_.status_timeout);
    co_await back_on_strand();
    if (r) {
      failures = 0;
      update([&](Snapshot& st) { st.status = std::move(*r); });
      continue;
    }
    ++failures;
    warn(fmt::format("Status request {} of {} failed: {}", failures, timing_.misses,
                     r.error().message()));
    if (failures < timing_.misses) continue;
    warn(fmt::format("Lost the Helix at {}. Looking for it again.", addr.fmt()));
    units_->reset_connections();
    co_return Search{.attempt = 0, .keep_unit = true, .probe_known = true};
  }
}

asio::awaitable<Session::Next> Session::wait(Wait w, ControlQueue& inbox) {
  const std::chrono::milliseconds delay = timing_.backoff_for(w.attempt);
  // Taken before the state is cleared, so a unit just lost is among them.
  const std::vector<DeviceAddr> known = known_addresses();
  std::optional<std::uint64_t> retry_at;
  const WallTime wall = clock_->wall_now();
  if (wall.time_since_epoch().count() >= 0)
    retry_at = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>((wall + delay).time_since_epoch())
            .count());
  update([&](Snapshot& st) {
    st = Snapshot{};
    st.phase = Phase::notFound;
    st.hint = w.hint;
    st.retryAt = retry_at;
  });

  const Instant deadline = clock_->now() + delay;
  for (;;) {
    const Instant probe_at = clock_->now() + timing_.recheck;
    Contender waits[] = {clock_->sleep_until(deadline), &inbox, &inbox};
    if (probe_at < deadline) waits[2] = clock_->sleep_until(probe_at);
    const std::size_t winner =
        co_await first_of(std::span(waits, probe_at < deadline ? 3 : 2), random_);

    if (winner == 0) {
      const std::uint32_t next = w.attempt == std::numeric_limits<std::uint32_t>::max()
                                     ? w.attempt
                                     : w.attempt + 1;
      co_return Search{.attempt = next, .keep_unit = false, .probe_known = true};
    }
    if (winner == 1) co_return on_control(inbox.take(), true);

    for (const DeviceAddr& addr : known) {
      StatusResult r = co_await units_->identify(addr, IDENTIFY_TIMEOUT);
      co_await back_on_strand();
      if (r) {
        info(fmt::format("{} is answering again.", addr.fmt()));
        co_return Stay{Candidate{addr, std::move(*r)}};
      }
    }
  }
}

}  // namespace helix::session
