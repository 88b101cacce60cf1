/*
 * Finds out whether a newer release exists and installs one, as two coroutines over one HTTP
 * client. Both build their requests through the same helper, so the feed and the package obey one
 * address rule and one redirect limit. A check ends in a manifest whose version is compared with
 * the running one; an install passes the package's bytes to a signature check and a staged file at
 * once. The order in an install matters: the signature's verdict and the signed version must both
 * come before the commit, the one step that changes the program. Failures come back as text for
 * the user.
 */
#include "updates/updater.hpp"

#include <fmt/format.h>

#include <boost/url/parse.hpp>

#include "updates/build_settings.hpp"
#include "updates/feed.hpp"
#include "updates/manifest.hpp"
#include "updates/staged_file.hpp"
#include "updates/version.hpp"

namespace updates {

namespace asio = boost::asio;

namespace {

constexpr long MAX_REDIRECTS = 5;

// Kinds with a plain cause get fixed words; Transport has none and falls through to the client's
// own text. There is no default label, so a compiler that warns about unhandled enum values points
// here when a kind is added.
std::string transfer_text(const outside::Error& e) {
  using Kind = outside::Error::Kind;
  switch (e.kind) {
    case Kind::Timeout:
      return "the server took too long to answer";
    case Kind::TooManyRedirects:
      return "the server redirected too often";
    case Kind::BodyTooBig:
      return "the answer is larger than allowed";
    case Kind::Refused:
      return "the address is not allowed";
    case Kind::Stopped:
      return "Dorvane is shutting down";
    case Kind::Transport:
      break;
  }
  return e.text;
}

// A request for an address that may be fetched at all: https keeps to https
// through every redirect; plain http (this machine only) is dialled only on
// loopback, whatever the redirects say.
std::optional<outside::Request> request_for(std::string_view address) {
  // An absolute URI needs a scheme and has no fragment, so a relative path or an address with "#"
  // already fails here, before may_fetch is asked.
  auto url = boost::urls::parse_absolute_uri(address);
  if (!url || !may_fetch(*url)) return std::nullopt;
  outside::Request r;
  r.url = std::string(address);
  r.user_agent = outside::user_agent(outside::WEB_ADDRESS);
  r.max_redirects = MAX_REDIRECTS;
  if (loopback_only(*url)) {
    // The rule is given the IP address to dial and not the host name, so a name that leads off
    // this machine is turned down too.
    r.dial_rule = [](const asio::ip::address& a) { return a.is_loopback(); };
  } else {
    r.protocols = "https";
  }
  return r;
}

}  // namespace

// Only these three come from the build; time-outs, the stall limit and the 256 MiB package cap
// keep the defaults of the struct.
Settings Settings::of_build() {
  Settings s;
  s.feed = std::string(BUILD_FEED);
  s.pubkey = std::string(BUILD_PUBKEY);
  s.require_signed_version = BUILD_REQUIRE_SIGNED_VERSION;
  return s;
}

// The key is decoded once, here, so an Updater never exists without a usable one. It keeps a
// pointer to `http`, which must outlive it and its running coroutines.
std::expected<Updater, std::string> Updater::make(const Settings& settings, outside::Http& http) {
  auto key = public_key_from_setting(settings.pubkey);
  if (!key) return std::unexpected(key.error());
  return Updater(settings, http, *key);
}

// Both strings are taken by value because the coroutine reads them after suspending, when a
// caller's temporaries could be gone.
asio::awaitable<std::expected<std::optional<Update>, std::string>> Updater::check(std::string check_url,
                                                                                   std::string running) {
  using Result = std::expected<std::optional<Update>, std::string>;
  auto request = request_for(check_url);
  if (!request) co_return Result(std::unexpected(std::string("the update feed's address is not allowed")));
  request->timeout = settings_.check_timeout;
  request->body_cap = MANIFEST_CAP;
  request->headers = {"Accept: application/json"};
  request->ca_file = settings_.ca_file;
  auto answer = co_await http_->fetch(std::move(*request));
  if (!answer)
    co_return Result(std::unexpected("the update feed could not be reached: " + transfer_text(answer.error())));
  if (answer->head.status != 200)
    co_return Result(std::unexpected(fmt::format("the update feed answered HTTP {}", answer->head.status)));
  // A view into the answer's bytes, not a copy; it holds only while `answer` lives in this frame.
  const std::string_view body(reinterpret_cast<const char*>(answer->body.data()), answer->body.size());
  auto manifest = parse_manifest(body);
  if (!manifest) co_return Result(std::unexpected(manifest.error()));
  auto offered = parse_version(manifest->version);
  if (!offered)
    co_return Result(std::unexpected(fmt::format("the release manifest names no valid version: \"{}\"",
                                                 manifest->version)));
  auto current = parse_version(running);
  if (!current)
    co_return Result(std::unexpected(fmt::format("this build's version \"{}\" cannot be compared", running)));
  // The same or an older version is no error, just no update: running 1.4.0, an offer of 1.4.0 or
  // 1.4.0-rc.1 gives none, and 1.4.1 without a package gives none too.
  if (!manifest->package || !(*offered > *current)) co_return Result(std::nullopt);
  co_return Result(Update{manifest->version, manifest->notes, *manifest->package});
}

// `update` is a reference still read after the download, so the caller must keep it alive until
// the coroutine ends.
asio::awaitable<Outcome> Updater::install(const Update& update, std::filesystem::path executable) {
  // Read before any byte is fetched: a text that is no signature needs no download.
  auto signature = parse_signature(update.package.signature);
  if (!signature) co_return Outcome(std::unexpected(signature.error()));
  // Comparing key ids costs nothing and spares the download; the signature itself is judged by
  // finish.
  if (signature->key_id != key_.key_id) co_return Outcome(std::unexpected(std::string(OTHER_KEY)));
  auto request = request_for(update.package.url);
  if (!request) co_return Outcome(std::unexpected(std::string("the package's address is not allowed")));
  auto staged = StagedFile::beside(executable);
  if (!staged)
    co_return Outcome(std::unexpected(
        fmt::format("cannot write beside {}: {}", executable.string(), staged.error())));
  // Copied out first, since the next line moves the signature away.
  const std::string signed_for = signature->trusted_comment;
  auto file_check = std::make_shared<FileCheck>(key_, std::move(*signature));
  auto file = std::make_shared<StagedFile>(std::move(*staged));
  // The transfer may hold the file a moment after it ends; every way out but
  // a committed replace removes it before the caller hears the outcome.
  struct DiscardOnExit {
    std::shared_ptr<StagedFile> file;
    ~DiscardOnExit() { file->discard(); }
  } discard_on_exit{file};
  request->timeout = settings_.download_timeout;
  request->stall_limit = settings_.stall;
  request->body_cap = settings_.package_cap;
  request->ca_file = settings_.ca_file;
  // A refused download's body (an error page) never reaches the staged file.
  request->head_check = [](const outside::Head& head) {
    return head.status == 200 ? outside::Verdict::Read : outside::Verdict::Stop;
  };
  // Each chunk goes to the check and to the disk in one pass, so the file need not be read back.
  // The lambda shares ownership of both because it can outlive this frame.
  request->body_sink = [file, file_check](std::span<const std::uint8_t> bytes) {
    file_check->update(bytes);
    return file->write(bytes);
  };
  auto answer = co_await http_->fetch(std::move(*request));
  if (!answer) {
    // A full disk also shows up as a failed transfer; the staged file's own failure text tells the
    // two apart.
    if (!file->failure().empty())
      co_return Outcome(std::unexpected("the package could not be saved: " + file->failure()));
    co_return Outcome(std::unexpected("the package could not be downloaded: " + transfer_text(answer.error())));
  }
  if (answer->stopped || answer->head.status != 200)
    co_return Outcome(
        std::unexpected(fmt::format("the package could not be downloaded: HTTP {}", answer->head.status)));
  if (auto verified = file_check->finish(); !verified) co_return Outcome(std::unexpected(verified.error()));
  // Comes after finish, as the comment's text proves nothing before that. The match is exact, not
  // an ordering: a package signed for 1.4.0 but offered as 1.5.0 is refused.
  if (settings_.require_signed_version) {
    auto version = signed_version(signed_for);
    if (!version) co_return Outcome(std::unexpected(std::string("the update's signature names no version")));
    if (*version != update.version)
      co_return Outcome(std::unexpected(fmt::format(
          "the update's signature is for version {}, not {}", *version, update.version)));
  }
  if (auto replaced = file->commit(); !replaced)
    co_return Outcome(
        std::unexpected(fmt::format("cannot replace {}: {}", executable.string(), replaced.error())));
  co_return Outcome();
}

}  // namespace updates
