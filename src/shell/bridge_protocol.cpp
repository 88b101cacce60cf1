/*
 * Holds both sides of the text protocol between page and shell. The page's script sends a command
 * as JSON, read_message() checks it, and reply_envelope() writes the answer that the script turns
 * into a resolved or rejected promise. Events go the other way: event_script() builds a call to
 * the emit function which the script installs. The field names "name", "args", "ok", "value",
 * "bytes" and "error" appear in both the script and the C++ code and must change together.
 */
#include "shell/bridge_protocol.hpp"

#include "helix/model/record.hpp"

namespace shell {

// The message handler must exist before this runs and must answer postMessage with a promise of
// the envelope text. Each listen() call wraps its handler in a new function, so one handler
// registered twice is called twice and removed separately. emit() walks a copy of the set, so
// handlers may add or remove listeners meanwhile. The two window properties are neither writable
// nor configurable, so running the script twice in one window throws.
std::string_view bridge_script() {
  static constexpr std::string_view script = R"js((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.dorvane;
  const post = handler.postMessage.bind(handler);
  const listeners = new Map();

  const buffer = (text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes.buffer;
  };

  const invoke = (name, args) => {
    const command = String(name);
    let message;
    try {
      message = JSON.stringify({ name: command, args: args === undefined || args === null ? {} : args });
    } catch (error) {
      // Arguments that JSON cannot carry (cycles, BigInt) fail here.
      return Promise.reject(String(error));
    }
    // The envelope comes as JSON text and is parsed here: objects that cross
    // from the shell as values lose the order of their keys.
    return post(message).then((text) => {
      let envelope = null;
      try {
        if (typeof text === 'string') envelope = JSON.parse(text);
      } catch {}
      if (envelope === null || typeof envelope !== 'object') throw `Command ${command} ended without a reply`;
      if (envelope.ok) return 'bytes' in envelope ? buffer(envelope.bytes) : envelope.value;
      throw envelope.error;
    });
  };

  const listen = (event, handler) => {
    if (typeof handler !== 'function') throw new TypeError('listen needs a function');
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = (payload) => handler(payload);
    set.add(entry);
    return () => set.delete(entry);
  };

  const emit = (event, text) => {
    const set = listeners.get(event);
    if (!set || set.size === 0) return;
    const payload = JSON.parse(text);
    for (const entry of [...set]) {
      try {
        entry(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  const bridge = Object.freeze({ invoke, listen });
  Object.defineProperty(window, '__dorvane', { value: bridge, enumerable: false });
  Object.defineProperty(window, '__dorvaneEmit', { value: emit, enumerable: false });
})();
)js";
  return script;
}

std::expected<PageMessage, std::string> read_message(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected("the page's message is not JSON: " + value.error());
  if (!value->is_object()) return std::unexpected(std::string("the page's message is not an object"));
  const auto name = value->find("name");
  if (name == value->end() || !name->is_string())
    return std::unexpected(std::string("the page's message names no command"));
  // Missing or null arguments become an empty object, so `args` is an object in every message
  // returned; an array or a plain value is an error.
  PageMessage message{name->get<std::string>(), json::Value::object()};
  if (const auto args = value->find("args"); args != value->end() && !args->is_null()) {
    if (!args->is_object())
      return std::unexpected("invalid args for command `" + message.name + "`: expected an object");
    message.args = std::move(*args);
  }
  return message;
}

// Each case leaves the object open, and the brace after the switch closes it. JsonText goes in
// unchecked, so it must already be one valid JSON value.
std::string reply_envelope(const commands::Reply& reply) {
  using Kind = commands::Reply::Kind;
  // Written as text around the value's own text, so a reply that came as
  // JSON text is never read back into a value.
  std::string out;
  switch (reply.kind) {
    case Kind::Json:
      out = R"({"ok":true,"value":)" + json::dump(reply.value);
      break;
    case Kind::JsonText:
      // The opening text is 19 bytes and the closing brace one, so the reply fits without a second
      // allocation.
      out.reserve(reply.text.size() + 21);
      out += R"({"ok":true,"value":)";
      out += reply.text;
      break;
    case Kind::Bytes:
      // The base64 alphabet holds neither quotes nor backslashes, so the text can stand in a JSON
      // string unescaped.
      out = R"({"ok":true,"bytes":")" + base64(reply.bytes) + '"';
      break;
    case Kind::Rejection:
      out = R"({"ok":false,"error":)" + json::dump(reply.value);
      break;
    case Kind::TextRejection:
      out = R"({"ok":false,"error":)";
      helix::model::record::write_string(out, reply.text);
      break;
  }
  out += '}';
  return out;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    // Three bytes make 24 bits, read as four groups of six: the bytes 1, 2, 3 give 0, 16, 8, 3,
    // which is "AQID".
    for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
  }
  // One or two bytes are left over and "=" fills the group to four characters: the byte 1 alone
  // gives "AQ==", the bytes 1, 2 give "AQI=".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = std::uint32_t(bytes[i]) << 16;
    if (rest == 2) n |= std::uint32_t(bytes[i + 1]) << 8;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

// JSON text as the core writes it is valid UTF-8 and holds no raw control
// characters. In single quotes it needs only its rare apostrophes and
// backslashes escaped, not its many double quotes, so for most texts this is
// one counting pass and a copy; it runs over every published snapshot.
void append_single_quoted(std::string& out, std::string_view text) {
  std::size_t specials = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    specials += (c < 0x20) | (c == '\'') | (c == '\\');
  }
  // Room for the escapes and for the script's closing bytes, so that they do
  // not move it all.
  out.reserve(out.size() + text.size() + 6 * specials + 2 + 8);
  out += '\'';
  if (specials == 0) {
    out += text;
  } else {
    static constexpr char hex[] = "0123456789abcdef";
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      // The script engine takes one level of backslashes away, so doubling them lets the JSON
      // parser see the payload's own escapes unchanged.
      if (c == '\'' || c == '\\') {
        out += '\\';
        out += ch;
      } else if (c < 0x20) {
        // No line break may stand in a script's string.
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
      } else {
        out += ch;
      }
    }
  }
  out += '\'';
}

}  // namespace

// The payload must be JSON text; it travels as a string, which emit() parses only if the event has
// listeners. The test in front of the call makes the script do nothing in a page where the bridge
// was not installed.
std::string event_script(std::string_view name, std::string_view payload) {
  static constexpr std::string_view head = "window.__dorvaneEmit && window.__dorvaneEmit(";
  std::string out;
  out += head;
  helix::model::record::write_string(out, name);
  out += ", ";
  append_single_quoted(out, payload);
  out += ");";
  return out;
}

}  // namespace shell
