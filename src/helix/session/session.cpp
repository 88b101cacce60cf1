/*
 * Holds the session's shared state and the entry points around its run loop. Requests travel
 * through control_ and wake_ to the loop's strand; state comes back through update, which replaces
 * the snapshot under state_mutex_ and then tells the listener. Progress notes are throttled under
 * a mutex of their own before they reach update. create pairs the session with its loop, which
 * does nothing until the returned awaitable is spawned.
 */
#include "helix/session/session.hpp"

#include <algorithm>

#include <boost/asio/strand.hpp>

namespace helix::session {

// Members are built in declaration order: executor_ must stay ahead of control_ and wake_, and
// clock_ ahead of progress_stamp_, which reads it.
Session::Session(boost::asio::any_io_executor strand, Parts parts)
    : executor_(std::move(strand)),
      timing_(std::move(parts.timing)),
      configured_(std::move(parts.configured)),
      planner_(std::move(parts.planner)),
      store_(std::move(parts.store)),
      listener_(std::move(parts.listener)),
      units_(std::move(parts.units)),
      clock_(parts.clock ? std::move(parts.clock) : system_clock()),
      client_(std::move(parts.client)),
      control_(std::make_shared<ControlQueue>(executor_)),
      wake_(executor_),
      progress_stamp_(clock_->now()),
      random_(parts.seed ? *parts.seed : std::random_device{}()) {}

Session::Started Session::create(const boost::asio::any_io_executor& executor, Parts parts) {
  std::shared_ptr<Session> session(new Session(boost::asio::make_strand(executor), std::move(parts)));
  auto inbox = session->control_;
  auto loop = run(session, std::move(inbox));
  return Started{std::move(session), std::move(loop)};
}

Session::~Session() { control_->close(); }

std::expected<model::DeviceAddr, client::HelixError> Session::device() const {
  std::lock_guard lock(state_mutex_);
  if (state_->device &&
      (state_->phase == Phase::connected || state_->phase == Phase::reconnecting))
    return *state_->device;
  return std::unexpected(client::HelixError::not_connected());
}

void Session::adopt(discovery::Candidate candidate) {
  control_->send(Control::adopt(std::move(candidate)));
}

void Session::rescan() { control_->send(Control::rescan()); }

Snapshot Session::snapshot() const {
  std::lock_guard lock(state_mutex_);
  return *state_;
}

std::string Session::snapshot_text() const {
  std::lock_guard lock(state_mutex_);
  return state_->json_text();
}

std::vector<model::DeviceAddr> Session::known_addresses() const {
  std::vector<model::DeviceAddr> known;
  const auto add = [&](const std::optional<model::DeviceAddr>& addr) {
    if (addr && std::ranges::find(known, *addr) == known.end()) known.push_back(*addr);
  };
  add(configured_);
  {
    std::lock_guard lock(state_mutex_);
    add(state_->device);
  }
  // Loaded after the lock is released, so a slow store holds up no reader. Configured A, current A
  // and remembered B give A, B.
  if (store_) add(store_->load());
  return known;
}

void Session::note_progress(std::uint64_t scanned, std::uint64_t total,
                            const std::vector<std::string>& networks) {
  {
    std::lock_guard lock(stamp_mutex_);
    const Instant now = clock_->now();
    const bool edge = scanned == 0 || scanned == total;
    // With progress_every at 100 ms, a note 60 ms after the last published one is dropped, unless
    // it is an edge; edges restart the interval too.
    if (!edge && now - progress_stamp_ < timing_.progress_every) return;
    progress_stamp_ = now;
  }
  update([&](Snapshot& s) { s.scan = Scan{scanned, total, networks}; });
}

void Session::update(const std::function<void(Snapshot&)>& change) {
  // The change is made on a copy that then becomes the state, and the
  // listener is given that same copy: one copy of the snapshot per change.
  std::shared_ptr<const Snapshot> fresh;
  {
    std::lock_guard lock(state_mutex_);
    auto next = std::make_shared<Snapshot>(*state_);
    // Runs under the non-recursive state_mutex_, so change must not call snapshot(), device() or
    // update(). If it throws, state_ is untouched.
    change(*next);
    if (*next == *state_) return;
    state_ = next;
    fresh = std::move(next);
  }
  // With the lock released, the listener can call snapshot() without deadlocking.
  if (listener_) listener_(*fresh);
}

void Session::wake() { wake_.notify(); }

}  // namespace helix::session
