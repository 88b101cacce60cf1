#pragma once
// What travels between the page and the shell. The page posts one message per
// call to the handler below and gets one envelope back; the injected script
// unpacks it, because the web view can only reject a call with a plain string
// and the page must see {code, message} objects too.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "commands/reply.hpp"
#include "json/json.hpp"

namespace shell {

inline constexpr const char* MESSAGE_HANDLER = "dorvane";

// Defines window.__dorvane; runs at document start, before any page script.
std::string_view bridge_script();

struct PageMessage {
  std::string name;
  json::Value args;  // always an object
};

// The page's message, JSON text of {name, args}.
std::expected<PageMessage, std::string> read_message(std::string_view text);

// The envelope of a reply, as JSON text: {"ok":true,"value":v},
// {"ok":false,"error":e}, or for bytes {"ok":true,"bytes":"base64"}. It
// reaches the page as a string and the page script parses it, so objects keep
// the core's key order; bytes travel as base64 and the page script turns them
// back into an ArrayBuffer.
std::string reply_envelope(const commands::Reply& reply);

std::string base64(std::span<const std::uint8_t> bytes);

// The script that hands an event to the page's listeners; `payload` is the
// event's JSON text as the core writes it (valid UTF-8). It goes in as a
// string for JSON.parse: as an object literal, a "__proto__" key would set the
// prototype instead of making a property.
std::string event_script(std::string_view name, std::string_view payload);

}  // namespace shell
