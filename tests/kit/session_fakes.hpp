#pragma once
// Scripted stand-ins for what the session's run loop talks to: the units
// (identify, status polls, the network search), the address store and the
// state listener. The units answer on the session's clock (virtual time in
// most tests), so a test states when every answer comes, and they record
// every call with its time. Safe to script and read from the test's thread
// while the session runs on others.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "helix/session/session.hpp"
#include "helix/session/units.hpp"
#include "kit/session_virtual_time.hpp"
#include "helix/session/address_store.hpp"

namespace kit {

using std::chrono::milliseconds;

// A Helix status that differs from others by its volume and track.
helix::model::Status session_status(int volume, std::string track = "Track");
helix::model::DeviceAddr session_addr(const std::string& host, std::uint16_t port = 80);

class SessionFakeUnits final : public helix::session::UnitAccess {
 public:
  using StatusResult = helix::session::StatusResult;
  using Duration = std::chrono::steady_clock::duration;

  // One answer: after `after`, the result.
  struct Reply {
    milliseconds after{0};
    StatusResult result;
  };
  static Reply ok(helix::model::Status status, milliseconds after = milliseconds(0));
  static Reply fail(helix::client::HelixError error, milliseconds after = milliseconds(0));
  static Reply unreachable(milliseconds after = milliseconds(0));
  static Reply timeout(milliseconds after = milliseconds(3000));

  // One network search: progress notes at the given times (from the start of
  // the search), then the result at `takes`. A straggler note is sent by a
  // task of its own, as a sweep probe finishing late would, even after the
  // search was abandoned.
  struct Note {
    milliseconds at;
    std::uint64_t scanned;
    std::uint64_t total;
  };
  struct SearchScript {
    std::vector<Note> notes{};
    milliseconds takes{0};
    helix::session::Found found{};
    std::optional<Note> straggler{};
  };

  struct Call {
    enum class Kind { Identify, Poll, FindUnits, Reset } kind;
    helix::model::DeviceAddr addr{};  // Identify, Poll
    milliseconds timeout{0};        // Identify, Poll
    Duration at{};                  // virtual time since the start
    std::optional<Duration> cancelled_at{};
    std::size_t plan_addresses = 0;  // FindUnits: near and far together
  };

  explicit SessionFakeUnits(std::shared_ptr<helix::session::Clock> clock);

  // A cancelled identify or poll ends as Unreachable instead of throwing, as
  // a client may report a dropped request.
  bool cancel_as_failure = false;

  // Identify: the scripted replies of an address in order, then its steady
  // reply; an address with neither is unreachable at once.
  void identify_replies(const helix::model::DeviceAddr& addr, std::vector<Reply> replies);
  void identify_always(const helix::model::DeviceAddr& addr, Reply reply);
  // Polls likewise; an address with neither answers its last identified
  // status at once.
  void poll_replies(const helix::model::DeviceAddr& addr, std::vector<Reply> replies);
  void poll_always(const helix::model::DeviceAddr& addr, Reply reply);
  // Network searches: the scripted ones in order, then the steady one
  // (nothing found at once, no hint).
  void search_next(SearchScript script);
  void search_always(SearchScript script);

  std::vector<Call> calls() const;
  std::vector<Call> calls(Call::Kind kind) const;
  std::size_t count(Call::Kind kind) const { return calls(kind).size(); }

  boost::asio::awaitable<StatusResult> identify(const helix::model::DeviceAddr& addr,
                                                milliseconds timeout) override;
  void reset_connections() override;
  boost::asio::awaitable<StatusResult> poll_status(const helix::model::DeviceAddr& addr,
                                                   milliseconds timeout) override;
  boost::asio::awaitable<helix::session::Found> find_units(
      const helix::discovery::Plan& plan, helix::session::Progress progress) override;

 private:
  struct Script {
    std::deque<Reply> queued;
    std::optional<Reply> steady;
  };
  static std::optional<Reply> next(Script& script);
  boost::asio::awaitable<StatusResult> answer(std::size_t call, Reply reply);
  Duration elapsed() const { return clock_->now() - start_; }
  std::size_t record(Call call);
  void cancelled(std::size_t call);

  std::shared_ptr<helix::session::Clock> clock_;
  helix::session::Instant start_;
  mutable std::mutex mutex_;
  std::map<std::string, Script> identify_;
  std::map<std::string, Script> poll_;
  std::map<std::string, helix::model::Status> identified_;
  std::deque<SearchScript> searches_;
  std::optional<SearchScript> steady_search_;
  std::vector<Call> calls_;
};

// A remembered address in memory; the test keeps the shared record.
class SessionMemoryStore final : public helix::session::AddressStore {
 public:
  struct Record {
    std::optional<helix::model::DeviceAddr> saved;
    int loads = 0;
    std::vector<helix::model::DeviceAddr> writes;
  };
  explicit SessionMemoryStore(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  std::optional<helix::model::DeviceAddr> load() override;
  void save(const helix::model::DeviceAddr& addr) override;

 private:
  std::shared_ptr<Record> record_;
};

// Everything a run-loop test needs: virtual time, fake units, a memory store,
// and the listener's record of every published snapshot with its time.
class SessionRig {
 public:
  struct Published {
    std::chrono::steady_clock::duration at;
    helix::session::Snapshot snapshot;
  };

  struct Options {
    helix::session::Timing timing = helix::session::Timing::defaults();
    std::optional<helix::model::DeviceAddr> configured{};
    std::optional<helix::model::DeviceAddr> remembered{};
    helix::discovery::Plan plan = loopback_plan();
    std::uint32_t seed = 1;
  };

  // A plan that names two networks and 254 + 2 addresses on loopback; the
  // fake units never touch them.
  static helix::discovery::Plan loopback_plan();

  explicit SessionRig(Options options);
  SessionRig() : SessionRig(Options{}) {}
  ~SessionRig();

  // Called by the listener after the snapshot is recorded.
  std::function<void(const helix::session::Snapshot&)> on_publish;

  // Spawns the run loop and lets it run until it waits.
  void start();

  helix::session::Session& session() { return *session_; }
  SessionVirtualTime& time() { return *clock_; }
  SessionFakeUnits& units() { return *units_; }
  SessionMemoryStore::Record& store() { return *record_; }
  const std::vector<Published>& published() const { return published_; }
  const helix::session::Snapshot& last() const { return published_.back().snapshot; }
  int plans_made() const { return plans_; }

  // Moves time until the published phase is `phase`; false after `limit`.
  bool until_phase(helix::session::Phase phase,
                   std::chrono::steady_clock::duration limit = std::chrono::minutes(10));

 private:
  std::unique_ptr<boost::asio::io_context> io_;
  std::shared_ptr<SessionVirtualTime> clock_;
  std::shared_ptr<SessionFakeUnits> units_;
  std::shared_ptr<SessionMemoryStore::Record> record_;
  std::vector<Published> published_;
  int plans_ = 0;
  std::shared_ptr<helix::session::Session> session_;
  std::optional<boost::asio::awaitable<void>> run_;
};

}  // namespace kit
