#pragma once
// Helpers for writing records as JSON, as values or straight as text:
// members in the record's own order, absent values as null, never a
// non-finite number.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/json.hpp"

namespace helix::model::record {

// An object with room for `members` members.
inline json::Value object(std::size_t members) {
  json::Value v = json::Value::object();
  v.get_ref<json::Value::object_t&>().reserve(members);
  return v;
}

// Appends a member without the key lookup that operator[] makes: a record's
// keys are distinct, and statuses are written on every poll.
inline void put(json::Value& object, const char* key, json::Value value) {
  auto& members = static_cast<json::Value::object_t::Container&>(
      object.get_ref<json::Value::object_t&>());
  members.emplace_back(key, std::move(value));
}

inline json::Value text_or_null(const std::optional<std::string>& s) {
  if (!s) return nullptr;
  return *s;
}

// The page's JSON reader refuses a whole message over one non-finite number.
inline json::Value number_or_null(const std::optional<double>& d) {
  if (!d || !std::isfinite(*d)) return nullptr;
  return *d;
}

// Counts and flags keep their own JSON type: number_or_null would take an
// optional count too, and write it as a double.
template <typename T>
json::Value value_or_null(const std::optional<T>& v) {
  if (!v) return nullptr;
  return *v;
}

// Text writers whose output is byte for byte what json::dump writes for the
// same value, for records written on every poll without building a value.
void write_string(std::string& out, std::string_view s);
// A non-finite number as null.
void write_number(std::string& out, double d);
void write_unsigned(std::string& out, std::uint64_t n);
// Any value, as json::dump writes it, straight into `out` with no copy of the
// text in between: a unit's whole reply goes out this way.
void write_value(std::string& out, const json::Value& v);
inline void write_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

inline void write_text_or_null(std::string& out, const std::optional<std::string>& s) {
  if (s) write_string(out, *s);
  else out += "null";
}

inline void write_number_or_null(std::string& out, const std::optional<double>& d) {
  if (d) write_number(out, *d);
  else out += "null";
}

// Writes `"key":`, after a comma unless it is the object's first member.
// Keys are the records' own ASCII names and need no escaping.
class ObjectText {
 public:
  explicit ObjectText(std::string& out) : out_(out) { out_ += '{'; }
  std::string& member(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
    return out_;
  }
  void close() { out_ += '}'; }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace helix::model::record
