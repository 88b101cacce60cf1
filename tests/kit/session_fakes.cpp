/*
 * Supplies scripted units, an in-memory store and a rig that drives a Session from one io_context
 * and one shared clock. SessionRig wires the parts together and records what the session
 * publishes; start() then spawns its loop. SessionFakeUnits logs each call, picks a scripted reply
 * under the mutex and sleeps on the clock before answering. Replies are keyed by the address text
 * and must be set before the call that should use them.
 */
#include "kit/session_fakes.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/this_coro.hpp>

namespace kit {

namespace asio = boost::asio;
using helix::client::HelixError;
using helix::model::DeviceAddr;
using helix::model::Status;
using helix::session::Found;

// The volume is narrowed to eight bits in the field but not in raw: 300 would give 44 and 300, so
// keep it within 0 to 255.
Status session_status(int volume, std::string track) {
  Status s;
  s.family = helix::model::Family::helix;
  s.version = "2.1";
  s.volume = static_cast<std::uint8_t>(volume);
  s.track = track;
  s.playing = true;
  s.raw = json::Value::object();
  s.raw["Volume"] = volume;
  s.raw["Track"] = track;
  return s;
}

DeviceAddr session_addr(const std::string& host, std::uint16_t port) { return {host, port}; }

SessionFakeUnits::Reply SessionFakeUnits::ok(Status status, milliseconds after) {
  return {after, std::move(status)};
}
SessionFakeUnits::Reply SessionFakeUnits::fail(HelixError error, milliseconds after) {
  return {after, std::unexpected(std::move(error))};
}
SessionFakeUnits::Reply SessionFakeUnits::unreachable(milliseconds after) {
  return fail(HelixError::unreachable(true), after);
}
SessionFakeUnits::Reply SessionFakeUnits::timeout(milliseconds after) {
  return fail(HelixError::timeout(false), after);
}

// start_ reads the member, as the parameter is already moved from; this relies on clock_ being
// declared before start_.
SessionFakeUnits::SessionFakeUnits(std::shared_ptr<helix::session::Clock> clock)
    : clock_(std::move(clock)), start_(clock_->now()) {}

// Appends, so repeated calls lengthen the queue; a steady reply for the address is used only once
// the queue is empty.
void SessionFakeUnits::identify_replies(const DeviceAddr& addr, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  auto& s = identify_[addr.fmt()];
  for (auto& r : replies) s.queued.push_back(std::move(r));
}
void SessionFakeUnits::identify_always(const DeviceAddr& addr, Reply reply) {
  std::lock_guard lock(mutex_);
  identify_[addr.fmt()].steady = std::move(reply);
}
void SessionFakeUnits::poll_replies(const DeviceAddr& addr, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  auto& s = poll_[addr.fmt()];
  for (auto& r : replies) s.queued.push_back(std::move(r));
}
void SessionFakeUnits::poll_always(const DeviceAddr& addr, Reply reply) {
  std::lock_guard lock(mutex_);
  poll_[addr.fmt()].steady = std::move(reply);
}
void SessionFakeUnits::search_next(SearchScript script) {
  std::lock_guard lock(mutex_);
  searches_.push_back(std::move(script));
}
void SessionFakeUnits::search_always(SearchScript script) {
  std::lock_guard lock(mutex_);
  steady_search_ = std::move(script);
}

std::vector<SessionFakeUnits::Call> SessionFakeUnits::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<SessionFakeUnits::Call> SessionFakeUnits::calls(Call::Kind kind) const {
  std::vector<Call> out;
  for (const auto& c : calls())
    if (c.kind == kind) out.push_back(c);
  return out;
}

// Returns an index rather than a reference, since later calls may reallocate calls_; entries are
// only appended, so it stays valid for cancelled().
std::size_t SessionFakeUnits::record(Call call) {
  std::lock_guard lock(mutex_);
  call.at = elapsed();
  calls_.push_back(std::move(call));
  return calls_.size() - 1;
}

void SessionFakeUnits::cancelled(std::size_t call) {
  std::lock_guard lock(mutex_);
  calls_[call].cancelled_at = elapsed();
}

// The caller holds mutex_. With A and B queued and S steady, successive calls give A, B, S, S;
// with neither, the result is empty and the caller picks a fallback.
std::optional<SessionFakeUnits::Reply> SessionFakeUnits::next(Script& script) {
  if (!script.queued.empty()) {
    Reply r = std::move(script.queued.front());
    script.queued.pop_front();
    return r;
  }
  return script.steady;
}

asio::awaitable<SessionFakeUnits::StatusResult> SessionFakeUnits::answer(std::size_t call,
                                                                         Reply reply) {
  bool dropped = false;
  try {
    co_await clock_->sleep_for(reply.after);
  } catch (...) {
    // A sleep that throws is logged as a cancellation. It then goes on as the exception or, with
    // cancel_as_failure, becomes an ordinary unreachable result.
    cancelled(call);
    if (!cancel_as_failure) throw;
    dropped = true;
  }
  if (dropped) co_return std::unexpected(HelixError::unreachable(false));
  co_return reply.result;
}

asio::awaitable<SessionFakeUnits::StatusResult> SessionFakeUnits::identify(const DeviceAddr& addr,
                                                                           milliseconds timeout) {
  // A copy in the coroutine frame, because the caller's object may be gone when the sleep ends.
  const DeviceAddr a = addr;
  const std::size_t call = record({.kind = Call::Kind::Identify, .addr = a, .timeout = timeout});
  std::optional<Reply> reply;
  {
    // Released before the co_await; held across the suspension it would block the other calls.
    std::lock_guard lock(mutex_);
    auto it = identify_.find(a.fmt());
    if (it != identify_.end()) reply = next(it->second);
  }
  if (!reply) reply = unreachable();
  StatusResult r = co_await answer(call, std::move(*reply));
  if (r) {
    std::lock_guard lock(mutex_);
    // Only a success is remembered, so a later failure leaves the last good status for
    // poll_status().
    identified_[a.fmt()] = *r;
  }
  co_return r;
}

void SessionFakeUnits::reset_connections() { record({.kind = Call::Kind::Reset, .addr = {}}); }

// Takes the first of: a queued reply, the steady reply, the status of the last successful
// identify, unreachable. After an identify that gave volume 20, an unscripted poll reports 20 as
// well.
asio::awaitable<SessionFakeUnits::StatusResult> SessionFakeUnits::poll_status(
    const DeviceAddr& addr, milliseconds timeout) {
  const DeviceAddr a = addr;
  const std::size_t call = record({.kind = Call::Kind::Poll, .addr = a, .timeout = timeout});
  std::optional<Reply> reply;
  {
    std::lock_guard lock(mutex_);
    auto it = poll_.find(a.fmt());
    if (it != poll_.end()) reply = next(it->second);
    if (!reply) {
      auto known = identified_.find(a.fmt());
      if (known != identified_.end()) reply = ok(known->second);
    }
  }
  if (!reply) reply = unreachable();
  co_return co_await answer(call, std::move(*reply));
}

asio::awaitable<Found> SessionFakeUnits::find_units(const helix::discovery::Plan& plan,
                                                    helix::session::Progress progress) {
  const std::size_t call = record({.kind = Call::Kind::FindUnits,
                                   .addr = {},
                                   .plan_addresses = plan.near.size() + plan.far.size()});
  SearchScript script;
  {
    std::lock_guard lock(mutex_);
    if (!searches_.empty()) {
      script = std::move(searches_.front());
      searches_.pop_front();
    } else if (steady_search_) {
      script = *steady_search_;
    }
  }
  const auto start = clock_->now();
  if (script.straggler) {
    // Runs detached with its own copies of clock and callback, so finishing or cancelling the
    // search does not stop it and its note can arrive afterwards.
    auto late = [](std::shared_ptr<helix::session::Clock> clock, helix::session::Instant when,
                   helix::session::Progress progress, Note note) -> asio::awaitable<void> {
      co_await clock->sleep_until(when);
      progress(note.scanned, note.total);
    };
    asio::co_spawn(co_await asio::this_coro::executor,
                   late(clock_, start + script.straggler->at, progress, *script.straggler),
                   asio::detached);
  }
  try {
    for (const Note& n : script.notes) {
      // Measured from the start, not from the previous note: notes at 100 and 300 ms come at 100
      // and 300, not 400.
      co_await clock_->sleep_until(start + n.at);
      progress(n.scanned, n.total);
    }
    co_await clock_->sleep_until(start + script.takes);
  } catch (...) {
    cancelled(call);
    throw;
  }
  co_return script.found;
}

// The record is shared with the rig, which can read it after the store has been handed to the
// session.
std::optional<DeviceAddr> SessionMemoryStore::load() {
  ++record_->loads;
  return record_->saved;
}

void SessionMemoryStore::save(const DeviceAddr& addr) {
  record_->saved = addr;
  record_->writes.push_back(addr);
}

helix::discovery::Plan SessionRig::loopback_plan() {
  helix::discovery::Plan plan;
  using asio::ip::make_address_v4;
  plan.broadcasts.emplace_back(make_address_v4("127.255.255.255"), helix::discovery::HELLO_PORT);
  for (unsigned i = 1; i <= 254; ++i)
    plan.near.emplace_back(asio::ip::address_v4((127u << 24) | i), 80);
  plan.far.emplace_back(make_address_v4("127.0.1.1"), 80);
  plan.far.emplace_back(make_address_v4("127.0.1.2"), 80);
  plan.networks = {"127.0.0.0/24", "127.0.1.0/24"};
  plan.port = 80;
  return plan;
}

SessionRig::SessionRig(Options options)
    : io_(std::make_unique<asio::io_context>()),
      clock_(std::make_shared<SessionVirtualTime>(*io_)),
      units_(std::make_shared<SessionFakeUnits>(clock_)),
      record_(std::make_shared<SessionMemoryStore::Record>()) {
  record_->saved = options.remembered;
  helix::session::Session::Parts parts;
  parts.timing = options.timing;
  parts.configured = options.configured;
  parts.planner = [this, plan = options.plan] {
    ++plans_;
    return plan;
  };
  parts.store = std::make_unique<SessionMemoryStore>(record_);
  parts.listener = [this](const helix::session::Snapshot& s) {
    // Stored before on_publish runs, so the hook already finds this snapshot in published_.
    published_.push_back({clock_->elapsed(), s});
    if (on_publish) on_publish(s);
  };
  parts.units = units_;
  parts.clock = clock_;
  parts.seed = options.seed;
  auto started = helix::session::Session::create(io_->get_executor(), std::move(parts));
  session_ = std::move(started.session);
  run_.emplace(std::move(started.run));
}

SessionRig::~SessionRig() {
  // The loop's frames go with the context, before what they point into.
  session_.reset();
  run_.reset();
  io_.reset();
}

// Call it once, since it moves the coroutine out of run_ and leaves that empty.
void SessionRig::start() {
  asio::co_spawn(session_->executor(), std::move(*run_), [](std::exception_ptr e) {
    // Rethrown into whichever call is running the context, so a failing loop is not lost silently.
    if (e) std::rethrow_exception(e);
  });
  run_.reset();
  clock_->settle();
}

// Judged by the latest snapshot alone, so a phase published and already left does not count.
bool SessionRig::until_phase(helix::session::Phase phase,
                             std::chrono::steady_clock::duration limit) {
  return clock_->run_until(
      [&] { return !published_.empty() && published_.back().snapshot.phase == phase; }, limit);
}

}  // namespace kit
