/*
 * Runs HTTP requests through libcurl's multi interface on one thread of its own, launched with the
 * first request. start queues a Transfer and wakes that thread; run sets it up, drives it
 * alongside the others and hands its Result to done. On the way, callbacks judge the response
 * head, limit the body and check the addresses dialled, leaving flags in the Transfer that outcome
 * turns into an Answer or an Error. fetch wraps start for coroutines. A mutex guards the queue and
 * the stopping flag, while transfers in progress belong to the thread alone.
 */
#include "outside/http.hpp"

#include <sys/socket.h>
#include <netinet/in.h>

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "outside/curl_library.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace outside {

namespace asio = boost::asio;

std::string user_agent(std::string_view web_address) {
  return "Dorvane/" + std::string(VERSION) + " ( " + std::string(web_address) + " )";
}

namespace {

using Done = std::move_only_function<void(Result)>;

Error error_of(Error::Kind kind, std::string text) { return Error{kind, std::move(text)}; }

// Only called once the layer has started, which loads the library.
const CurlLibrary& curl() { return *curl_library(); }

// The bytes are copied in network order, as Asio's bytes_type expects them, and an IPv6 address
// keeps its scope id. Any other family gives none, which on_open_socket refuses.
std::optional<asio::ip::address> address_of(const sockaddr* sa) {
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    asio::ip::address_v4::bytes_type b;
    std::memcpy(b.data(), &in->sin_addr, 4);
    return asio::ip::address_v4(b);
  }
  if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    asio::ip::address_v6::bytes_type b;
    std::memcpy(b.data(), &in6->sin6_addr, 16);
    return asio::ip::address_v6(b, in6->sin6_scope_id);
  }
  return std::nullopt;
}

// One request on its way through libcurl; lives on the layer's thread.
struct Transfer {
  Request request;
  Done done;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  curl_slist* resolve_list = nullptr;
  // libcurl keeps a pointer to this buffer and writes to it during the transfer, so a Transfer
  // must stay at one address.
  char error_text[CURL_ERROR_SIZE] = {};
  HeadReader reader;
  // Set with the first final head; no later one replaces it or is checked.
  bool judged = false;
  bool refused = false;
  bool too_big = false;
  bool sink_refused = false;
  // Never above body_cap when there is one, which lets on_body subtract it without wrapping round.
  std::size_t received = 0;
  Answer answer;

  Transfer(Request r, Done d) : request(std::move(r)), done(std::move(d)) {}
  ~Transfer() {
    // Set only once the library was loaded.
    if (easy) curl().easy_cleanup(easy);
    // The lists go after the handle, which was given them but does not own them.
    if (header_list) curl().slist_free_all(header_list);
    if (resolve_list) curl().slist_free_all(resolve_list);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Whether the head just completed is the one that answers the request,
  // rather than an interim answer or a redirect that is about to be followed.
  bool is_final(const Head& head) const {
    // With max_redirects 5, a 302 with a Location is not final, while a 302 without one and a 304
    // are; with 0, a redirect is itself the answer.
    if (head.status >= 100 && head.status < 200) return false;
    const bool redirect = head.status >= 300 && head.status < 400 && head.status != 304;
    return !(redirect && head.location && request.max_redirects > 0);
  }

  bool allows(const asio::ip::address& a) const {
    return !request.dial_rule || request.dial_rule(a);
  }
};

// libcurl passes one header line per call, and a return other than n ends the transfer with an
// error.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t->reader.line(std::string_view(data, n))) return n;
  const Head& head = t->reader.head();
  if (t->judged || !t->is_final(head)) return n;
  t->judged = true;
  t->answer.head = head;
  if (t->request.head_check && t->request.head_check(head) == Verdict::Stop) {
    t->answer.stopped = true;
    return 0;  // ends the transfer before the body
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // With a cap of 10 and 8 received, a chunk of 3 is over the 2 left and none of it is kept. The
  // flag tells outcome why the transfer was ended.
  if (t->request.body_cap && n > *t->request.body_cap - t->received) {
    t->too_big = true;
    return 0;
  }
  t->received += n;
  // With a sink, answer.body stays empty; false from the sink ends the transfer.
  if (t->request.body_sink) {
    if (t->request.body_sink({reinterpret_cast<const std::uint8_t*>(data), n})) return n;
    t->sink_refused = true;
    return 0;
  }
  auto& body = t->answer.body;
  body.insert(body.end(), data, data + n);
  return n;
}

// Runs before a new connection is dialled. After a refusal libcurl may go on to the host's next
// address, so the refused flag alone does not mean that the request failed.
curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* a) {
  auto* t = static_cast<Transfer*>(user);
  const auto address = address_of(&a->addr);
  if (!address || !t->allows(*address)) {
    t->refused = true;
    return CURL_SOCKET_BAD;
  }
  // A failed call gives -1, which is CURL_SOCKET_BAD. SOCK_CLOEXEC keeps the socket out of
  // programs this process executes.
  return ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
}

// A reused connection was dialled for some earlier request, perhaps under
// another rule: its address is judged again before anything is sent on it.
int on_prerequest(void* user, char* primary_ip, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(primary_ip, ec);
  if (ec || !t->allows(address)) {
    t->refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

// Sets every option of the request; false when libcurl refused one.
bool configure(Transfer& t) {
  CURL* e = t.easy;
  const Request& r = t.request;
  // Turns false with the first refused option and stays so; the rest are still set, and run then
  // answers with an error instead of starting the transfer.
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    if (curl().easy_setopt(e, option, value) != CURLE_OK) ok = false;
  };
  set(CURLOPT_PRIVATE, static_cast<void*>(&t));
  set(CURLOPT_ERRORBUFFER, t.error_text);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_URL, r.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, r.protocols.c_str());
  set(CURLOPT_REDIR_PROTOCOLS_STR, r.protocols.c_str());
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  if (r.method == Method::Head) set(CURLOPT_NOBODY, 1L);
  set(CURLOPT_FOLLOWLOCATION, r.max_redirects > 0 ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, r.max_redirects);
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
  if (r.connect_timeout) set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout->count()));
  if (!r.user_agent.empty()) set(CURLOPT_USERAGENT, r.user_agent.c_str());
  // An empty proxy turns off the environment's proxies as well.
  if (!r.proxy) set(CURLOPT_PROXY, "");
  if (r.stall_limit) {
    set(CURLOPT_LOW_SPEED_LIMIT, r.stall_limit->bytes_per_second);
    set(CURLOPT_LOW_SPEED_TIME, r.stall_limit->seconds);
  }
  if (!r.ca_file.empty()) set(CURLOPT_CAINFO, r.ca_file.c_str());
  // libcurl copies string options but not lists, so these stay in the Transfer until its handle is
  // cleaned up.
  for (const auto& h : r.headers) t.header_list = curl().slist_append(t.header_list, h.c_str());
  if (t.header_list) set(CURLOPT_HTTPHEADER, t.header_list);
  for (const auto& entry : r.resolve) t.resolve_list = curl().slist_append(t.resolve_list, entry.c_str());
  if (t.resolve_list) set(CURLOPT_RESOLVE, t.resolve_list);
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
  set(CURLOPT_WRITEFUNCTION, on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
  // Both callbacks are needed: a reused connection opens no socket, so only on_prerequest sees it.
  if (r.dial_rule) {
    set(CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
    set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(&t));
    set(CURLOPT_PREREQFUNCTION, on_prerequest);
    set(CURLOPT_PREREQDATA, static_cast<void*>(&t));
  }
  // No CURLOPT_ACCEPT_ENCODING: a compressed body could grow past every
  // limit after the head was judged.
  return ok;
}

Result outcome(Transfer& t, CURLcode code) {
  const std::string detail = t.error_text[0] ? std::string(t.error_text) : curl().easy_strerror(code);
  // A head_check that stops the transfer makes libcurl report a write error, yet this is the
  // caller's own choice, so it counts as an answer, with stopped set and no body.
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.answer.stopped)) {
    if (!t.judged) t.answer.head = t.reader.head();
    char* url = nullptr;
    if (curl().easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) t.answer.url = url;
    return std::move(t.answer);
  }
  // A body over the cap and a sink that declines both end as CURLE_WRITE_ERROR, so the flags are
  // asked before the code.
  if (t.too_big) return std::unexpected(error_of(Error::Kind::BodyTooBig, "the body is over the limit"));
  if (t.sink_refused) return std::unexpected(error_of(Error::Kind::Transport, "the body was not taken"));
  // The flag counts only with these codes: when one address was refused and another then timed
  // out, the error is a timeout.
  if (t.refused && (code == CURLE_COULDNT_CONNECT || code == CURLE_ABORTED_BY_CALLBACK))
    return std::unexpected(error_of(Error::Kind::Refused, "no address that may be dialled"));
  if (code == CURLE_OPERATION_TIMEDOUT) return std::unexpected(error_of(Error::Kind::Timeout, detail));
  if (code == CURLE_TOO_MANY_REDIRECTS)
    return std::unexpected(error_of(Error::Kind::TooManyRedirects, "too many redirects"));
  return std::unexpected(error_of(Error::Kind::Transport, detail));
}

Result stopped() { return std::unexpected(error_of(Error::Kind::Stopped, "the outside-HTTP layer stopped")); }

}  // namespace

struct Http::Shared {
  // Guards queue, stopping and the launch. The thread reads multi without it, since multi is set
  // before the thread begins and cleared only after the join.
  std::mutex mutex;
  std::deque<std::unique_ptr<Transfer>> queue;
  bool stopping = false;
  CURLM* multi = nullptr;
  std::thread thread;

  // Caller holds the mutex.
  bool start_locked() {
    // On failure multi stays null, which start takes as not yet running, so the next request tries
    // again.
    if (!curl_library()) return false;
    multi = curl().multi_init();
    if (!multi) return false;
    try {
      thread = std::thread([this] { run(); });
    } catch (...) {
      curl().multi_cleanup(multi);
      multi = nullptr;
      return false;
    }
    return true;
  }

  void run() {
    // Keyed by easy handle, because that is how libcurl names a finished transfer.
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    for (;;) {
      std::deque<std::unique_ptr<Transfer>> incoming;
      {
        std::lock_guard lock(mutex);
        // Requests still queued are left for stop to answer.
        if (stopping) break;
        // Taken under the lock but handled outside it, so that a done callback may call start.
        incoming.swap(queue);
      }
      for (auto& t : incoming) {
        t->easy = curl().easy_init();
        // A Transfer that fails here never joined the multi handle and is freed with incoming.
        if (!t->easy || !configure(*t) || curl().multi_add_handle(multi, t->easy) != CURLM_OK) {
          t->done(std::unexpected(error_of(Error::Kind::Transport, "the request could not be set up")));
          continue;
        }
        CURL* key = t->easy;
        active.emplace(key, std::move(t));
      }
      int running = 0;
      curl().multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl().multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        auto t = std::move(it->second);
        active.erase(it);
        // Copied first, because multi_remove_handle invalidates msg.
        const CURLcode code = msg->data.result;
        curl().multi_remove_handle(multi, t->easy);
        auto result = outcome(*t, code);
        t->done(std::move(result));
      }
      // Waits at most a second. multi_wakeup ends the wait early, even when called just before it,
      // so a request queued since the swap is picked up at once.
      curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, t] : active) {
      // Each handle must leave the multi handle before its Transfer cleans it up, and all of that
      // comes before stop frees the multi handle.
      curl().multi_remove_handle(multi, easy);
      t->done(stopped());
    }
    active.clear();
  }
};

Http::Http() : shared_(std::make_unique<Shared>()) {}

Http::~Http() { stop(); }

// done is called once: on the layer's thread as a rule, on the caller's when the request cannot be
// queued, or on the one calling stop when it was still waiting.
void Http::start(Request request, std::move_only_function<void(Result)> done) {
  auto t = std::make_unique<Transfer>(std::move(request), std::move(done));
  bool was_stopped = false;
  {
    std::lock_guard lock(shared_->mutex);
    was_stopped = shared_->stopping;
    if (!was_stopped && (shared_->multi || shared_->start_locked())) {
      shared_->queue.push_back(std::move(t));
      curl().multi_wakeup(shared_->multi);
      return;
    }
  }
  // Called after the lock is released, since done may call start again and the mutex is not
  // recursive.
  t->done(was_stopped ? stopped()
                      : std::unexpected(error_of(Error::Kind::Transport,
                                                 "the outside-HTTP layer could not start")));
}

// Joins the layer's thread, so it must be called from another one, not from a done callback run
// there. A repeated call returns at once.
void Http::stop() {
  std::deque<std::unique_ptr<Transfer>> left;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->stopping = true;
    left.swap(shared_->queue);
    if (shared_->multi) curl().multi_wakeup(shared_->multi);
  }
  if (shared_->thread.joinable()) shared_->thread.join();
  // Only after the join, as run uses the multi handle up to its end.
  if (shared_->multi) curl().multi_cleanup(shared_->multi);
  shared_->multi = nullptr;
  for (auto& t : left) t->done(stopped());
}

// done runs on the layer's thread, so the result is posted to the coroutine's own executor and the
// coroutine resumes there.
asio::awaitable<Result> Http::fetch(Request request) {
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Result)>(
      [this](auto handler, Request r) {
        // The caller's executor is kept busy until the answer is back on it.
        auto ex = asio::prefer(asio::get_associated_executor(handler),
                               asio::execution::outstanding_work.tracked);
        start(std::move(r), [h = std::move(handler), ex](Result result) mutable {
          asio::post(ex, [h = std::move(h), result = std::move(result)]() mutable {
            std::move(h)(std::move(result));
          });
        });
      },
      asio::use_awaitable, std::move(request));
}

}  // namespace outside
