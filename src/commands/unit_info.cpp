/*
 * Reads a B-series unit's details, log and USB folders, and starts USB imports and disk rescans on
 * it. Each command goes from session to arguments to unit to request and stops at the first
 * failure, which becomes its reply. Fetched data is parsed as JSON and converted before the page
 * sees it. A rescan also asks for the unit's status first and is refused while that shows a rip or
 * background work.
 */
#include "commands/unit_info.hpp"

#include <string>
#include <vector>

#include "helix/b_series/debug_log.hpp"
#include "helix/b_series/unit_info.hpp"
#include "helix/b_series/usb.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/client/reply.hpp"
#include "helix/client/usb.hpp"
#include "text/unicode.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::client::HelixError;
using helix::client::Retry;

namespace {

// At most this many pages of the unit's log are read, and this many of its
// newest lines kept.
constexpr int LOG_PAGES = 10;
constexpr std::size_t LOG_LINES = 200;

// Why the unit cannot rescan its disk now, read from its status.
std::optional<std::string> busy_with(const json::Value& raw) {
  // A status without the expected shape counts as not busy: a raw value that is no object, or a
  // field that is missing or no string, does not block a rescan.
  if (!raw.is_object()) return std::nullopt;
  // Finds "rip" anywhere in the lowercased text, so "Ripping 3/12" matches. Tested first, so its
  // message wins when background work is reported as well.
  const auto cd = raw.find("cdstatus");
  if (cd != raw.end() && cd->is_string() &&
      text::ascii_lower(text::trim_white_space(cd->get_ref<const std::string&>())).find("rip") !=
          std::string::npos)
    return "Wait for the rip to finish before rescanning the disk.";
  // Blank text or "idle" in any case means free. Other text is quoted to the page, so " Indexing "
  // gives "The Viroziv is busy: Indexing."
  const auto background = raw.find("background");
  if (background != raw.end() && background->is_string()) {
    const auto work = text::trim_white_space(background->get_ref<const std::string&>());
    if (!work.empty() && !text::ascii_iequals(work, "idle"))
      return "The Viroziv is busy: " + std::string(work) + ". Try again when it's finished.";
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<Reply> viroziv_unit_info(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  auto body = co_await unit->client.request_b_series(unit->addr, "getWebInfo", Retry::OnNoAnswer);
  if (!body) co_return failed(body.error());
  auto value = helix::client::parse_json(*body);
  if (!value) co_return failed(value.error());
  const auto info = helix::b_series::unit_info_from_json(*value);
  // Here the reply was valid JSON but held no usable details, a different failure from the parse
  // error above.
  if (!info) co_return failed(HelixError::bad_reply());
  co_return Reply::json(info->to_json());
}

asio::awaitable<Reply> viroziv_unit_log(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  std::vector<std::string> lines;
  // The request is the same each time and carries no page number, so moving on through the log is
  // up to the unit. A failure on any page ends the call and drops the lines gathered so far.
  for (int page = 0; page < LOG_PAGES; ++page) {
    auto body = co_await unit->client.request_b_series(unit->addr, "getWebDebug", Retry::OnNoAnswer);
    if (!body) co_return failed(body.error());
    auto value = helix::client::parse_json_array(*body);
    if (!value) co_return failed(value.error());
    auto more = helix::b_series::debug_lines_from_json(*value);
    // An empty page ends the log early: two filled pages take three requests, not ten.
    if (more.empty()) break;
    lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  // Pages are joined in the order they came and the tail is kept: of 230 lines the first 30 are
  // erased and 200 stay. The size test keeps the subtraction from reaching before the start.
  if (lines.size() > LOG_LINES) lines.erase(lines.begin(), lines.end() - LOG_LINES);
  co_return Reply::json(json::Value(std::move(lines)));
}

asio::awaitable<Reply> viroziv_usb_folder(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto path = call.arg<std::string>("path");
  if (!path) co_return path.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  auto checked = helix::client::usb_path(*path);
  if (!checked) co_return failed(checked.error());
  // Sends the path usb_path returned, not the page's own text.
  auto body = co_await unit->client.request_b_series_usb(unit->addr, "listDir", *checked, Retry::OnNoAnswer);
  if (!body) co_return failed(body.error());
  auto value = helix::client::parse_json_array(*body);
  if (!value) co_return failed(value.error());
  co_return Reply::json(helix::b_series::to_json(helix::b_series::usb_entries_from_json(*value)));
}

asio::awaitable<Reply> viroziv_usb_import(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto path = call.arg<std::string>("path");
  if (!path) co_return path.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  auto checked = helix::client::usb_path(*path);
  if (!checked) co_return failed(checked.error());
  // An import is sent again only when it cannot have reached the unit.
  co_return done(co_await unit->client.request_b_series_usb(unit->addr, "USBImport", *checked,
                                                            Retry::OnNoConnection));
}

asio::awaitable<Reply> viroziv_rescan_disk(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  // Only the refusal matters here, not the value: a unit of the other family is turned away before
  // its status is asked for.
  if (auto cgi = unit->client.b_series_only(unit->addr); !cgi) co_return failed(cgi.error());
  auto status = co_await unit->client.status(unit->addr);
  if (!status) co_return failed(status.error());
  if (auto why = busy_with(status->raw)) co_return failed(HelixError::invalid(std::move(*why)));
  // Not repeated once a connection was made, as that could start a second scan.
  co_return done(co_await unit->client.request_b_series(unit->addr, "scanDisk", Retry::OnNoConnection));
}

}  // namespace commands
