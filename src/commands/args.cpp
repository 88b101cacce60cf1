/*
 * Looks up one argument and words its rejection; arguments that are not an object read as having
 * no keys, so a required key is reported missing.
 */
#include "commands/args.hpp"

namespace commands {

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
