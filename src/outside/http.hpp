#pragma once
// The one client of outside web services (pictures, disc lookup, update feed):
// libcurl's multi interface on a thread of its own. Every setting is part of
// the request, so each service passes its own base address, time-out, CA
// file and address rule, and tests point them at loopback.
//
// Use:
//   outside::Http& http = ...;               // held by the core, one per program
//   outside::Request r;
//   r.url = base + "/ws/2/discid/" + id + "?inc=recordings+artist-credits&fmt=json";
//   r.headers = {"Accept: application/json"};
//   r.user_agent = outside::user_agent(web_address);
//   r.timeout = std::chrono::seconds(12);
//   r.max_redirects = 10;                     // 0 follows none
//   auto answer = co_await http.fetch(std::move(r));
//   if (!answer) ... answer.error().kind, answer.error().text
//   else answer->head.status, answer->head.content_type, answer->url, answer->body
//
// The transfer runs on the layer's thread; the coroutine resumes on its own
// executor. `fetch` never throws and always completes: when the layer stops
// first, with Error::Kind::Stopped. The URL is sent as given: values put in
// its path or query must be encoded by the caller.
//
// Commands reach the layer as `call.context().outside` (the core makes one
// and stops it before its runtime; null means no outside requests at all).
// Tests make an `Http` of their own and put it in the context they dispatch
// with; their servers are the kit's on loopback, named by base addresses in
// the service's settings, with `resolve` for names.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address.hpp>

#include "outside/head.hpp"

namespace outside {

enum class Method : std::uint8_t { Get, Head };

// Decides, for every address the transfer is about to dial (and again for the
// address of a connection it is about to reuse), whether it may. Runs on the
// layer's thread.
using AddressRule = std::function<bool(const boost::asio::ip::address&)>;

// What the caller makes of the final response's head, before its body.
enum class Verdict : std::uint8_t { Read, Stop };
using HeadCheck = std::function<Verdict(const Head&)>;

// Takes the body as it arrives, in place of collecting it in the answer;
// false ends the transfer (Error::Kind::Transport, "the body was not taken").
using BodySink = std::function<bool(std::span<const std::uint8_t>)>;

// A transfer slower than `bytes_per_second` for `seconds` in a row ends as a
// time-out: a stalled server cannot hold it to the whole time-out.
struct StallLimit {
  long bytes_per_second = 1;
  long seconds = 30;
};

struct Request {
  Method method = Method::Get;
  std::string url;
  // Whole header lines ("Accept: application/json"), sent as given.
  std::vector<std::string> headers;
  std::string user_agent;
  // The whole transfer: resolving, connecting, redirects and the body.
  std::chrono::milliseconds timeout{15000};
  // Resolving and connecting alone; none leaves it to the total time-out.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // Bytes of body at most, checked as they arrive; none: no limit.
  std::optional<std::size_t> body_cap;
  // Redirects followed at most, only ever to http and https; 0 follows none
  // (a redirect is then the answer).
  long max_redirects = 0;
  // The schemes the request and its redirects may use, in libcurl's form.
  std::string protocols = "http,https";
  // Off: no proxy at all, neither a configured one nor one from the
  // environment. On: libcurl's defaults (the proxy environment variables).
  bool proxy = true;
  // A CA bundle in place of the system's; empty: the system's.
  std::string ca_file;
  // Empty: any address.
  AddressRule dial_rule;
  // Called once, when the head of the final response (not an interim or a
  // followed redirect) is complete. Stop ends the transfer there: the answer
  // then has the head, no body, and `stopped` set.
  HeadCheck head_check;
  // libcurl resolve overrides ("name:port:address"), for tests that must
  // never ask a real resolver.
  std::vector<std::string> resolve;
  // None: the body is collected in the answer.
  BodySink body_sink;
  std::optional<StallLimit> stall_limit;
};

struct Answer {
  Head head;
  // The address that finally answered, after redirects.
  std::string url;
  std::vector<std::uint8_t> body;
  // The head check stopped the transfer before the body.
  bool stopped = false;
};

struct Error {
  enum class Kind : std::uint8_t {
    Transport,         // no answer: name, connection, TLS, or a broken transfer
    Timeout,           // the total or the connect time-out passed
    Refused,           // the address rule refused every address it was offered
    TooManyRedirects,  // more redirects than the request allows
    BodyTooBig,        // the body passed the cap
    Stopped,           // the layer stopped before the transfer ended
  };
  Kind kind = Kind::Transport;
  // For the log; never meant for the page.
  std::string text;
};

using Result = std::expected<Answer, Error>;

// "Dorvane/{version} ( {web address} )", the User-Agent of every outside service.
std::string user_agent(std::string_view web_address);

// The program's version and the product's web address (settings of the build).
inline constexpr std::string_view VERSION = "1.0.0-beta.5";
inline constexpr std::string_view WEB_ADDRESS = "https://dorvane.app";

class Http {
 public:
  // Cheap: the thread and libcurl start with the first fetch.
  Http();
  // Stops and joins the thread (as `stop` does).
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  boost::asio::awaitable<Result> fetch(Request request);

  // Ends every transfer (each completes with Stopped) and joins the thread.
  // Fetches after this complete with Stopped at once.
  void stop();

  // The callback form of `fetch`, for code outside coroutines. `done` runs on
  // the layer's thread (or the caller's, when the layer has stopped).
  void start(Request request, std::move_only_function<void(Result)> done);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace outside
