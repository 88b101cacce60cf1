#include "shell/bridge_protocol.hpp"

namespace shell {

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
    return post(message).then((envelope) => {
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
  PageMessage message{name->get<std::string>(), json::Value::object()};
  if (const auto args = value->find("args"); args != value->end() && !args->is_null()) {
    if (!args->is_object())
      return std::unexpected("invalid args for command `" + message.name + "`: expected an object");
    message.args = std::move(*args);
  }
  return message;
}

std::string reply_envelope(const commands::Reply& reply) {
  using Kind = commands::Reply::Kind;
  json::Value envelope = json::Value::object();
  switch (reply.kind) {
    case Kind::Json:
      envelope["ok"] = true;
      envelope["value"] = reply.value;
      break;
    case Kind::Bytes:
      envelope["ok"] = true;
      envelope["bytes"] = base64(reply.bytes);
      break;
    case Kind::Rejection:
      envelope["ok"] = false;
      envelope["error"] = reply.value;
      break;
    case Kind::TextRejection:
      envelope["ok"] = false;
      envelope["error"] = reply.text;
      break;
  }
  return json::dump(envelope);
}

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
  }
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

std::string event_script(std::string_view name, const json::Value& payload) {
  return "window.__dorvaneEmit && window.__dorvaneEmit(" + json::dump(json::Value(std::string(name))) + ", " +
         json::dump(json::Value(json::dump(payload))) + ");";
}

}  // namespace shell
