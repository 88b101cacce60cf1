#include "commands/args.hpp"

namespace commands {

std::string describe(const json::Value& v) {
  switch (v.type()) {
    case json::Value::value_t::null: return "null";
    case json::Value::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::Value::value_t::number_integer:
    case json::Value::value_t::number_unsigned: return "integer `" + json::dump(v) + "`";
    case json::Value::value_t::number_float: return "floating point `" + json::dump(v) + "`";
    case json::Value::value_t::string: return "string " + json::dump(v);
    case json::Value::value_t::array: return "sequence";
    case json::Value::value_t::object: return "map";
    default: return "value";
  }
}

std::optional<std::string> decode_value(const json::Value& v, std::string& out) {
  if (!v.is_string()) return "invalid type: " + describe(v) + ", expected a string";
  out = v.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> decode_value(const json::Value& v, bool& out) {
  if (!v.is_boolean()) return "invalid type: " + describe(v) + ", expected a boolean";
  out = v.get<bool>();
  return std::nullopt;
}

std::optional<std::string> decode_value(const json::Value& v, double& out) {
  if (!v.is_number()) return "invalid type: " + describe(v) + ", expected f64";
  out = v.get<double>();
  return std::nullopt;
}

std::optional<std::string> decode_value(const json::Value& v, json::Value& out) {
  out = v;
  return std::nullopt;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(reason);
}

const json::Value* Args::find(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

}  // namespace commands
