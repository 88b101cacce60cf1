#pragma once
// The table of commands: each name with where it runs, whether it wakes the
// session and its body.
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

enum class Runs {
  Inline,  // its whole body is part of the dispatcher
  Sync,    // carried out on the caller's thread, replying before dispatch returns
  Task,    // a task of its own on the shared runtime
};

struct CommandEntry {
  std::string_view name;
  Runs runs;
  bool wakes;
  Reply (*sync)(Call&);
  boost::asio::awaitable<Reply> (*task)(Call&);
};

// The entry of a name, matched exactly; null for an unknown name.
const CommandEntry* find_command(std::string_view name);

// Runs one entry as the dispatcher does (its thread or a task, one reply,
// the wake rule). The entry must outlive the call.
void run_entry(const CommandEntry& entry, const Context& context, const std::string& name,
               json::Value args, ReplySink reply);

}  // namespace commands
