#pragma once
// The updater: asks the feed whether a newer release exists, and installs one
// by downloading its package beside the running program, checking its
// signature, and only then renaming it over the program. Every failure is
// the updater's error text; the running program is never touched by one.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "outside/http.hpp"
#include "updates/minisign.hpp"
#include "updates/pending.hpp"

namespace updates {

struct Settings {
  // The feed address; empty or unusable: no update checks.
  std::string feed;
  // The release key, in its one-string base64 form.
  std::string pubkey;
  // A release must state in its signed comment the version it is offered as,
  // so an old signed package cannot be offered again under a new number.
  bool require_signed_version = true;
  std::chrono::milliseconds check_timeout{30000};
  std::chrono::milliseconds download_timeout{std::chrono::minutes(15)};
  outside::StallLimit stall{1024, 30};
  std::size_t package_cap = std::size_t{256} << 20;
  // A CA bundle in place of the system's; empty: the system's.
  std::string ca_file;

  // The build's own settings.
  static Settings of_build();
};

using Outcome = std::expected<void, std::string>;

class Updater {
 public:
  // Fails when the release key does not decode.
  static std::expected<Updater, std::string> make(const Settings& settings, outside::Http& http);

  // A release newer than `running` that has a package for this platform, or
  // none. An unreadable version on either side is an error.
  boost::asio::awaitable<std::expected<std::optional<Update>, std::string>> check(std::string check_url,
                                                                                    std::string running);

  // Downloads the package beside `executable`, verifies it, and renames it
  // over `executable` keeping its mode.
  boost::asio::awaitable<Outcome> install(const Update& update, std::filesystem::path executable);

 private:
  Updater(const Settings& settings, outside::Http& http, PublicKey key)
      : settings_(settings), http_(&http), key_(key) {}

  Settings settings_;
  outside::Http* http_;
  PublicKey key_;
};

}  // namespace updates
