#pragma once
// The feed address and the check address built from it. The feed is a
// setting of the build; it must be https (plain http only to this machine,
// so tests can serve a feed) and end in "/latest.json".
#include <filesystem>
#include <optional>
#include <string_view>

#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>

namespace updates {

// The build's feed address, or none when this build checks for no updates.
std::optional<boost::urls::url> endpoint();
// The same rule for a given address (tests, and builds that set another).
std::optional<boost::urls::url> endpoint(std::string_view feed);

// Whether "own-device" is a file in the data folder; false with no folder.
bool is_own(const std::optional<std::filesystem::path>& data_folder);

// The feed address with os, v and, for an own device, own=1 appended.
boost::urls::url check_url(const boost::urls::url_view& feed, bool own, std::string_view version);

// https to anywhere, or http to this machine only: the one rule for every
// address the updater fetches (the feed, a package, each redirect).
bool may_fetch(const boost::urls::url_view& url);
// Whether a fetch of this address must stay on loopback (it is plain http).
bool loopback_only(const boost::urls::url_view& url);

}  // namespace updates
