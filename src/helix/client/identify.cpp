/*
 * Works out which API an address answers. It asks for a Helix status first and, when something
 * answered that wasn't one, tries the B-series endpoint names in turn. The first reply that reads
 * as a status settles it: learn is called with the protocol and the status goes back to the
 * caller.
 */
#include <utility>

#include "helix/client/helix_client.hpp"
#include "helix/client/reply.hpp"

namespace helix::client {

namespace asio = boost::asio;

StatusResult read_status(std::string_view bytes, const model::DeviceAddr& addr) {
  auto value = parse_json(bytes);
  if (!value) return std::unexpected(HelixError::not_a_helix(addr));
  auto status = model::Status::from_json(std::move(*value));
  if (!status) return std::unexpected(HelixError::not_a_helix(addr));
  return std::move(*status);
}

asio::awaitable<StatusResult> HelixClient::identify(model::DeviceAddr addr, Duration timeout) {
  auto helix = co_await read_reply(build_request(single_use(), addr, "getStatus", std::nullopt, timeout),
                                   REPLY_CAP);
  StatusResult status = helix ? read_status(*helix, addr) : StatusResult(std::unexpected(helix.error()));
  if (status) {
    learn(addr, Protocol::Helix);
    co_return status;
  }
  // With no answer at all the CGI names aren't tried, so a silent address costs one request
  // instead of three.
  if (status.error().no_answer()) co_return status;

  // Something answered, but not as a Helix: a B-series unit answers 404 or
  // a page of its own there.
  for (const std::string_view cgi : B_SERIES_CGI_NAMES) {
    auto reply = co_await read_reply(
        build_request(single_use(), addr, b_series_path(cgi, "status"), std::nullopt, timeout), REPLY_CAP);
    // A failed probe just moves on to the next name and its own error is dropped; the caller gets
    // not_a_helix once both names are used up.
    if (!reply) continue;
    auto value = parse_json(*reply);
    if (!value) continue;
    auto b_series = model::Status::from_b_series_json(std::move(*value), cgi);
    if (!b_series) continue;
    learn(addr, Protocol::BSeries(cgi));
    co_return with_outputs(addr, std::move(*b_series));
  }
  co_return std::unexpected(HelixError::not_a_helix(std::move(addr)));
}

}  // namespace helix::client
