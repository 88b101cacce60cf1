#pragma once
// The one session with a unit: finds it, connects, polls its status and
// publishes every change of state to the listener.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "helix/client/error.hpp"
#include "helix/discovery/candidate.hpp"
#include "helix/discovery/plan.hpp"
#include "helix/model/device_addr.hpp"
#include "helix/session/clock.hpp"
#include "helix/session/first_of.hpp"
#include "helix/session/signal.hpp"
#include "helix/session/snapshot.hpp"
#include "helix/session/timing.hpp"
#include "helix/session/units.hpp"
#include "helix/session/address_store.hpp"

namespace helix::client {
class HelixClient;
}

namespace helix::session {

inline constexpr std::string_view LOG_TARGET = "dorvane_lib::helix::session";

// Each known address gets this long to answer a probe.
inline constexpr std::chrono::milliseconds IDENTIFY_TIMEOUT{3000};
// Pause before a known address that did not answer is tried a second time.
inline constexpr std::chrono::milliseconds PROBE_RETRY_WAIT{250};

// Called at the start of every network search.
using Planner = std::function<discovery::Plan()>;
// Called with every new published state, on the run loop's task, never while
// the state lock is held.
using Listener = std::function<void(const Snapshot&)>;

class Session : public std::enable_shared_from_this<Session> {
 public:
  struct Parts {
    Timing timing = Timing::defaults();
    // The address given in the environment, tried first.
    std::optional<model::DeviceAddr> configured;
    Planner planner;
    std::unique_ptr<AddressStore> store;
    Listener listener;
    std::shared_ptr<UnitAccess> units;
    std::shared_ptr<Clock> clock = system_clock();
    // The unit client the commands use; the run loop reaches units only
    // through `units`, which in the program sits on this same client.
    std::shared_ptr<client::HelixClient> client;
    // Seeds the random order of the run loop's fair waits.
    std::optional<std::uint32_t> seed;
  };

  struct Started {
    std::shared_ptr<Session> session;
    // The run loop, bound to a second reference to the session. Spawn it
    // once, on `session->executor()`: everything it starts runs on that one
    // strand, so no search note can land after the phase it belongs to, and
    // its wake-ups are carried out where it waits for them.
    boost::asio::awaitable<void> run;
  };

  // The session with the initial state, the progress stamp at now and the
  // window counted as focused. The run loop gets a strand of `executor`.
  static Started create(const boost::asio::any_io_executor& executor, Parts parts);

  // The program's session: a new HelixClient on `executor`, with discovery's
  // network search and the system clock.
  static Started create(const boost::asio::any_io_executor& executor, Timing timing,
                        std::optional<model::DeviceAddr> configured, Planner planner,
                        std::unique_ptr<AddressStore> store, Listener listener);

  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The connected unit, also while reconnecting; NotConnected otherwise.
  std::expected<model::DeviceAddr, client::HelixError> device() const;

  // Requests to the run loop; they return at once and are never lost while
  // the run loop lives.
  void adopt(discovery::Candidate candidate);
  void rescan();

  Snapshot snapshot() const;
  // The current state's JSON text, as snapshot().json_text() gives it, but
  // written under the lock instead of copying the status (and its raw reply)
  // first; writing takes less time than the copy.
  std::string snapshot_text() const;

  // The addresses to try before or instead of a search, each once: the
  // configured one, the current device, the remembered one.
  std::vector<model::DeviceAddr> known_addresses() const;

  // Search progress, published at most once per `Timing::progress_every`
  // except the first (0 of n) and last (n of n) note of a sweep.
  void note_progress(std::uint64_t scanned, std::uint64_t total,
                     const std::vector<std::string>& networks);

  // Applies one change to the state and tells the listener when the state
  // differs from before, after the lock is released.
  void update(const std::function<void(Snapshot&)>& change);

  // Brings the next status poll forward (to `Timing::wake_delay` from now)
  // while connected. At most one wake-up waits while the loop is busy.
  void wake();

  // Returns whether the window was focused before.
  bool set_focused(bool focused) { return focused_.exchange(focused, std::memory_order_relaxed); }
  bool focused() const { return focused_.load(std::memory_order_relaxed); }

  // The run loop's strand.
  const boost::asio::any_io_executor& executor() const { return executor_; }
  const Timing& timing() const { return timing_; }
  // The unit client for the commands; null in a session built from Parts
  // without one.
  client::HelixClient& client() const { return *client_; }

 private:
  struct Search {
    std::uint32_t attempt = 0;
    bool keep_unit = false;
    bool probe_known = true;
  };
  struct Choose {
    std::vector<discovery::Candidate> candidates;
  };
  struct Stay {
    discovery::Candidate candidate;
  };
  struct Wait {
    std::uint32_t attempt = 0;
    std::optional<discovery::Hint> hint{};
  };
  struct Stop {};
  using Next = std::variant<Search, Choose, Stay, Wait, Stop>;

  Session(boost::asio::any_io_executor strand, Parts parts);

  static boost::asio::awaitable<void> run(std::shared_ptr<Session> self,
                                          std::shared_ptr<ControlQueue> inbox);
  boost::asio::awaitable<Next> search(Search s, ControlQueue& inbox);
  boost::asio::awaitable<void> search_step(Search s, std::shared_ptr<std::atomic<bool>> live,
                                           std::shared_ptr<std::optional<Found>> out);
  boost::asio::awaitable<Next> choose(Choose c, ControlQueue& inbox);
  boost::asio::awaitable<Next> stay(Stay s, ControlQueue& inbox);
  boost::asio::awaitable<Next> wait(Wait w, ControlQueue& inbox);
  boost::asio::awaitable<StatusResult> try_known(model::DeviceAddr addr);

  // What a control message means outside the connected phase.
  static Next on_control(std::optional<Control> message, bool probe_known);

  boost::asio::any_io_executor executor_;
  Timing timing_;
  std::optional<model::DeviceAddr> configured_;
  Planner planner_;
  std::unique_ptr<AddressStore> store_;
  Listener listener_;
  std::shared_ptr<UnitAccess> units_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<client::HelixClient> client_;
  std::shared_ptr<ControlQueue> control_;

  mutable std::mutex state_mutex_;
  std::shared_ptr<const Snapshot> state_ = std::make_shared<const Snapshot>();

  Notifier wake_;

  std::mutex stamp_mutex_;
  Instant progress_stamp_;

  std::atomic<bool> focused_{true};

  WaitOrder random_;  // the run loop's alone
};

}  // namespace helix::session
