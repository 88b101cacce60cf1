#pragma once
// What a command call answers the page. The bridge is independent of the
// shell: a call is a name, a JSON argument object and a one-shot reply sink.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.hpp"

namespace commands {

struct Reply {
  enum class Kind : std::uint8_t {
    Json,        // resolves with `value`
    Bytes,       // resolves with `bytes` (an ArrayBuffer on the page)
    Rejection,   // rejects with `value`, an object {code, message}
    TextRejection,  // rejects with the bare text in `text`
    JsonText,    // resolves with the value whose JSON text is in `text`
  };
  Kind kind = Kind::Json;
  json::Value value;
  std::vector<std::uint8_t> bytes;
  std::string text;

  static Reply json(json::Value v) {
    Reply r;
    r.value = std::move(v);
    return r;
  }
  // A value already written as JSON text, for replies too large to build
  // as a value first.
  static Reply json_text(std::string t) {
    Reply r;
    r.kind = Kind::JsonText;
    r.text = std::move(t);
    return r;
  }
  static Reply raw(std::vector<std::uint8_t> b) {
    Reply r;
    r.kind = Kind::Bytes;
    r.bytes = std::move(b);
    return r;
  }
  static Reply reject(json::Value error) {
    Reply r;
    r.kind = Kind::Rejection;
    r.value = std::move(error);
    return r;
  }
  static Reply reject_text(std::string t) {
    Reply r;
    r.kind = Kind::TextRejection;
    r.text = std::move(t);
    return r;
  }
};

// Called exactly once per call, from any thread.
using ReplySink = std::function<void(Reply)>;

// The core's entry point as the shell sees it.
using Dispatch = std::function<void(const std::string& name, json::Value args, ReplySink reply)>;

}  // namespace commands
