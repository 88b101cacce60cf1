#pragma once
// The one object through which the program speaks HTTP to units of both
// families: two transports, the request gate and the transfer gate, and what
// it has learned about each unit (its API, its output, its radio trail).
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "helix/client/error.hpp"
#include "helix/client/gate.hpp"
#include "helix/client/key.hpp"
#include "helix/client/outputs.hpp"
#include "helix/client/protocol.hpp"
#include "helix/client/radio_trail.hpp"
#include "helix/client/retry.hpp"
#include "helix/client/rip.hpp"
#include "helix/client/search_kind.hpp"
#include "helix/client/transport.hpp"
#include "helix/b_series/items.hpp"
#include "helix/model/device_addr.hpp"
#include "helix/model/status.hpp"

namespace helix::client {

inline constexpr std::string_view LOG_TARGET = "dorvane_lib::helix::client";

struct ClientSettings {
  // Both transports start from these; the pooled one keeps one connection per
  // unit, the single-use one none.
  TransportSettings transport = unit_client_builder();
  std::array<std::chrono::milliseconds, 2> retry_waits = RETRY_WAITS;
  // The total time-out of a command's request and of a command's status read.
  Duration command_timeout = std::chrono::seconds(6);
  Duration radio_timeout = std::chrono::seconds(15);
  Duration picture_timeout = std::chrono::seconds(12);
  // A B-series unit fetching a cover from the web answers only once it has it.
  Duration unit_fetch_timeout = std::chrono::seconds(30);
  Duration download_timeout = std::chrono::seconds(600);
};

using StatusResult = std::expected<model::Status, HelixError>;
using ItemsResult = std::expected<std::vector<b_series::Item>, HelixError>;
using ListingResult = std::expected<b_series::Listing, HelixError>;

class HelixClient {
 public:
  using Settings = ClientSettings;

  explicit HelixClient(boost::asio::any_io_executor executor, Settings settings = {});
  HelixClient(const HelixClient&) = delete;
  HelixClient& operator=(const HelixClient&) = delete;

  // An ordinary unit request: GET "http://{addr}/{path}", or a POST of `body`
  // as UTF-8 text. Holds the request gate for the whole call, retries and the
  // waits between them included, so one such request runs at a time for the
  // whole program. The arguments must stay alive until the call is awaited.
  boost::asio::awaitable<std::expected<std::string, HelixError>> request(
      const model::DeviceAddr& addr, std::string_view path, std::optional<std::string> body,
      Duration timeout, std::size_t cap, Retry retry);

  // The current pooled transport. A handle keeps its kept-alive connections
  // open until the last holder lets go.
  std::shared_ptr<Transport> http() const;
  // Drops the pooled transport; requests under way finish on the old one,
  // the next request gets a fresh one.
  void reset_connections();

  // Keeps no connection: for probes, which take no gate, and downloads.
  const std::shared_ptr<Transport>& single_use() const { return single_use_; }

  Gate& request_gate() { return request_gate_; }
  // One file transfer at a time, beside the ordinary requests.
  Gate& transfer_gate() { return transfer_gate_; }
  // Held from the read to the write of a settings change, so two changes
  // never write back each other's old values. The request gate is still let
  // go between the two requests.
  Gate& settings_gate() { return settings_gate_; }

  const Settings& settings() const { return settings_; }

  // What a download does with its file once the body is over, still under
  // the transfer gate: commit it when whole, remove it otherwise. Gets the
  // transfer's outcome and gives the call's.
  using DownloadEnd = std::function<boost::asio::awaitable<std::expected<std::uint64_t, HelixError>>(
      std::expected<std::uint64_t, HelixError>)>;

  // GET "http://{addr}/{path}" on the single-use transport within the
  // download time-out, the body streamed to `sink`, then `end` (when given)
  // on the outcome. Holds the transfer gate for the whole call, `end`
  // included, and not the request gate, so polls go on meanwhile; no retry,
  // no cap. The exchange, and so `sink`, runs on `where` (the client's
  // executor when none is given). Gives the number of body bytes.
  boost::asio::awaitable<std::expected<std::uint64_t, HelixError>> download(
      model::DeviceAddr addr, std::string path, BodySink& sink, boost::asio::any_io_executor where = {},
      DownloadEnd end = {});

  // --- Identification and the per-unit tables ---

  // Finds out which API answers at `addr`: "getStatus" for a Helix, then the
  // B-series status under each CGI name. One attempt per request, each with
  // the whole `timeout`, on the single-use transport and without the gate.
  // Fails only as Unreachable or Timeout (nothing answered "getStatus") or as
  // NotAHelix (something answered, but neither API).
  boost::asio::awaitable<StatusResult> identify(model::DeviceAddr addr, Duration timeout);

  void learn(const model::DeviceAddr& addr, Protocol protocol);
  // The learned CGI name of a B-series unit; none for a Helix and for a unit
  // never identified.
  std::optional<std::string> protocol(const model::DeviceAddr& addr) const;

  // The output the unit plays to: 0 for its own speakers, else the id of a
  // Sonos room.
  std::uint32_t output(const model::DeviceAddr& addr) const;
  // Fills `zones` and `zone` of a B-series status from its rooms and the
  // stored output; an output whose room has gone falls back to 0.
  model::Status with_outputs(const model::DeviceAddr& addr, model::Status status);
  // Stores the output named `name`: the own speakers or one of `rooms`.
  std::expected<void, HelixError> choose_output(const model::DeviceAddr& addr,
                                                const std::vector<SonosRoom>& rooms,
                                                std::string_view name);

  // The trail's crumbs joined with ">", or none without crumbs.
  std::optional<std::string> radio_crumbs(const model::DeviceAddr& addr) const;
  // A copy of the unit's trail, none before any radio step touched it.
  std::optional<RadioTrail> trail(const model::DeviceAddr& addr) const;
  // Runs `change` on the unit's trail (created empty the first time) under
  // the trail lock; it must not wait on anything.
  template <typename F>
  decltype(auto) with_trail(const model::DeviceAddr& addr, F&& change) {
    std::lock_guard lock(trails_mutex_);
    return std::forward<F>(change)(trails_[addr]);
  }
  void set_trail_crumbs(const model::DeviceAddr& addr, std::vector<std::string> crumbs);
  void set_trail_items(const model::DeviceAddr& addr, std::vector<model::RadioItem> items);

  // --- Operations ---

  // The unit's status in its learned family (a Helix when not identified),
  // within the command time-out, retried on no answer.
  boost::asio::awaitable<StatusResult> status(model::DeviceAddr addr);
  // The same within `timeout`, retried as `retry` allows.
  boost::asio::awaitable<StatusResult> status(model::DeviceAddr addr, Duration timeout,
                                              Retry retry);
  // A B-series status with its radio crumbs and outputs; while a Sonos room
  // is the output, the room's own status is laid over it. The gate is let go
  // between the two requests.
  boost::asio::awaitable<StatusResult> b_series_status(model::DeviceAddr addr, std::string cgi,
                                                       Duration timeout, Retry retry);
  // A transport key; B-series units get it for the chosen output.
  boost::asio::awaitable<std::expected<void, HelixError>> press(model::DeviceAddr addr, Key key);
  // "{cgi}?{command}&time=…" to a B-series unit; `command` is already encoded.
  boost::asio::awaitable<std::expected<std::string, HelixError>> request_b_series(
      model::DeviceAddr addr, std::string command, Retry retry);
  // Plays a library item or CD track by id on the chosen output.
  boost::asio::awaitable<std::expected<void, HelixError>> play_id(model::DeviceAddr addr,
                                                                  std::uint64_t id);

  // Starts a rip of the unit's CD with the names the page chose, falling back
  // to the unit's own lookup match `rip.index` when it refuses the upload.
  boost::asio::awaitable<std::expected<RipStarted, HelixError>> rip_with_names(model::DeviceAddr addr,
                                                                               RipRequest rip);
  // "{cgi}?{word}&path={encoded path}" to a B-series unit, without a stamp;
  // `path` has passed usb_path.
  boost::asio::awaitable<std::expected<std::string, HelixError>> request_b_series_usb(
      model::DeviceAddr addr, std::string_view word, std::string_view path, Retry retry);
  // --- Radio (every request within the radio time-out) ---

  using RadioItems = std::expected<std::vector<model::RadioItem>, HelixError>;

  // A Helix radio listing: GET `path`, or a POST of `body`; an array only.
  boost::asio::awaitable<RadioItems> radio_items(model::DeviceAddr addr, std::string path,
                                                 std::optional<std::string> body, Retry retry);
  // A B-series radio command; the reply body as it came.
  boost::asio::awaitable<std::expected<std::string, HelixError>> request_b_series_radio(
      model::DeviceAddr addr, std::string command, Retry retry);
  // A B-series radio listing; an array only.
  boost::asio::awaitable<RadioItems> b_series_radio_items(model::DeviceAddr addr,
                                                          std::string command, Retry retry);
  // The browsing steps of either family. On a B-series unit each one moves
  // the unit's trail once its reply has come; opening answers what the trail
  // then shows, which is the listing shown before when the unit sent none.
  boost::asio::awaitable<RadioItems> radio_top(model::DeviceAddr addr);
  boost::asio::awaitable<RadioItems> radio_back(model::DeviceAddr addr);
  boost::asio::awaitable<RadioItems> radio_open(model::DeviceAddr addr, std::uint32_t index);
  // A B-series command whose reply is a library list: its items in the
  // unit's order, retried on no answer. A reply with no list is BadReply.
  boost::asio::awaitable<ItemsResult> b_series_items(model::DeviceAddr addr, std::string command);
  // The same list with each item's place in the unit's array and the array's
  // length, for the commands that name positions to the unit.
  boost::asio::awaitable<ListingResult> b_series_listing(model::DeviceAddr addr, std::string command);
  // One page of a library search for `kind`; the text is trimmed and
  // guarded, the count bounded to 1..1000, the offset sent as given.
  boost::asio::awaitable<ItemsResult> b_series_search(model::DeviceAddr addr, SearchKind kind,
                                                      std::string text, std::uint32_t offset,
                                                      std::uint32_t count);
  // The same page with the unit's own count of the entries it sent.
  boost::asio::awaitable<ListingResult> b_series_search_listing(model::DeviceAddr addr,
                                                                SearchKind kind, std::string text,
                                                                std::uint32_t offset,
                                                                std::uint32_t count);
  // A B-series command that carries a free-text name: "{cgi}?{command}
  // &time={ms}&name={name}", the name guarded (callers trim it) and always
  // the last parameter. Sent once unless no connection was made, since the
  // unit may have acted on it; the reply body is dropped.
  boost::asio::awaitable<std::expected<void, HelixError>> request_b_series_named(
      model::DeviceAddr addr, std::string command, std::string name);
  static std::string b_series_named_path(std::string_view cgi, std::string_view command,
                                         std::string_view name, std::uint64_t ms);
  // Puts the library item `id` (the caller has checked its kind) at the end
  // of the first playlist the unit lists under `playlist`. A playlist no
  // longer listed, or listed under an id that numbers no playlist, is
  // refused and nothing is sent.
  boost::asio::awaitable<std::expected<void, HelixError>> add_to_playlist(model::DeviceAddr addr,
                                                                          std::uint64_t id,
                                                                          std::uint64_t playlist);
  // Deletes the first playlist the unit lists under `playlist`, only while
  // it still bears `name` exactly as the page showed it.
  boost::asio::awaitable<std::expected<void, HelixError>> delete_playlist(model::DeviceAddr addr,
                                                                          std::uint64_t playlist,
                                                                          std::string name);
  // The search's path at `ms`: the stamp stands just before the text, which
  // stays the last parameter.
  static std::string b_series_search_path(std::string_view cgi, SearchKind kind,
                                          std::string_view text, std::uint32_t offset,
                                          std::uint32_t count, std::uint64_t ms);

  // The unit's generic-settings object, members in the unit's order; a reply
  // that is no JSON object is BadReply.
  boost::asio::awaitable<std::expected<json::Value, HelixError>> generic_settings(
      model::DeviceAddr addr);

  // Refuses a B-series unit; a unit not yet identified passes.
  std::expected<void, HelixError> helix_only(const model::DeviceAddr& addr) const;
  // The unit's CGI name; refuses a Helix and a unit not yet identified.
  std::expected<std::string, HelixError> b_series_only(const model::DeviceAddr& addr) const;

  // "{cgi}?{command}&time={ms}" with the wall-clock time now, or at `ms`.
  static std::string b_series_path(std::string_view cgi, std::string_view command);
  static std::string b_series_path(std::string_view cgi, std::string_view command,
                                   std::uint64_t ms);

 private:
  // "{cgi}?{command}&time=…" within `timeout`; a Helix is refused unasked.
  boost::asio::awaitable<std::expected<std::string, HelixError>> b_series_request(
      model::DeviceAddr addr, std::string command, Duration timeout, Retry retry);

  boost::asio::any_io_executor executor_;
  Settings settings_;
  std::shared_ptr<Transport> single_use_;
  mutable std::shared_mutex pooled_mutex_;  // held for one read, swap or build only
  mutable std::shared_ptr<Transport> pooled_;  // none until a request needs it
  Gate request_gate_;
  Gate transfer_gate_;
  Gate settings_gate_;
  // The per-unit tables. Each lock is held for one lookup or write, never
  // across a wait; entries are never removed.
  mutable std::mutex protocols_mutex_;
  std::unordered_map<model::DeviceAddr, Protocol> protocols_;
  mutable std::mutex outputs_mutex_;
  std::unordered_map<model::DeviceAddr, std::uint32_t> outputs_;
  mutable std::mutex trails_mutex_;
  std::unordered_map<model::DeviceAddr, RadioTrail> trails_;
};

// A Helix "getStatus" reply from `addr`. Anything that is not one, unreadable
// JSON included, is NotAHelix: something answered, but not a Helix.
StatusResult read_status(std::string_view bytes, const model::DeviceAddr& addr);

}  // namespace helix::client
