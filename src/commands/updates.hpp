#pragma once
// Checking for, installing and following up on updates of the program
// itself. Failures reject with the bare text of the update error.
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

inline constexpr std::string_view UPDATES_TARGET = "dorvane_lib::updates";

boost::asio::awaitable<Reply> app_check_update(Call& call);
boost::asio::awaitable<Reply> app_install_update(Call& call);
Reply app_update_stalled(Call& call);
Reply app_updates_enabled(Call& call);

}  // namespace commands
