/*
 * Turns a command name and its arguments into a run of the matching table entry and one reply.
 * dispatch_command finds the entry, and run_entry builds the Call and the OnceReply. Both ways of
 * running, inline or as a spawned task, end in finish(), which pays an owed wake and then replies.
 * An exception from a command body is logged and becomes a general rejection.
 */
#include "commands/dispatch.hpp"

#include <atomic>
#include <exception>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "commands/call.hpp"
#include "commands/table.hpp"
#include "helix/session/session.hpp"
#include "logging/log.hpp"

namespace commands {

namespace asio = boost::asio;

namespace {

// Exactly one reply per call: a second is dropped, and a call whose task was
// dropped before it replied (the runtime shutting down) still gets one.
class OnceReply {
 public:
  explicit OnceReply(ReplySink sink) : sink_(std::move(sink)) {}
  ~OnceReply() {
    if (!sent_.exchange(true)) sink_(Reply::reject(failed_unexpectedly()));
  }
  void send(Reply r) {
    if (!sent_.exchange(true)) sink_(std::move(r));
  }
  static json::Value failed_unexpectedly() {
    return helix::client::HelixError::invalid("Dorvane ran into a problem carrying that out.")
        .serialize();
  }

 private:
  ReplySink sink_;
  std::atomic<bool> sent_{false};
};

void log_unexpected(std::string_view name, std::string_view what) {
  logging::error(LOG_TARGET, std::string(name) + " failed unexpectedly: " + std::string(what));
}

void finish(Call& call, OnceReply& reply, Reply r) {
  // The wake comes after the work and before the reply, so the page's next
  // snapshot already shows what the command did.
  if (call.owes_wake()) call.context().session->wake();
  reply.send(std::move(r));
}

// Catching here lets run_entry still reach finish(), so an owed wake is paid even when the body
// threw.
Reply run_sync(const CommandEntry& entry, Call& call) {
  try {
    return entry.sync(call);
  } catch (const std::exception& e) {
    log_unexpected(call.name(), e.what());
  } catch (...) {
    log_unexpected(call.name(), "unknown failure");
  }
  return Reply::reject(OnceReply::failed_unexpectedly());
}

}  // namespace

bool dispatch_command(const Context& context, const std::string& name, json::Value args,
                      ReplySink sink) {
  const CommandEntry* entry = find_command(name);
  if (entry == nullptr) return false;
  run_entry(*entry, context, name, std::move(args), std::move(sink));
  return true;
}

void run_entry(const CommandEntry& command, const Context& context, const std::string& name,
               json::Value args, ReplySink sink) {
  const CommandEntry* entry = &command;
  auto call = std::make_shared<Call>(context, name, std::move(args), entry->wakes);
  auto reply = std::make_shared<OnceReply>(std::move(sink));
  // Anything but Runs::Task runs on the caller's thread and has replied by the time run_entry
  // returns.
  if (entry->runs != Runs::Task) {
    finish(*call, *reply, run_sync(*entry, *call));
    return;
  }
  // The closure shares call and reply, so both outlast run_entry and live as long as the task.
  // entry is a bare pointer, so the CommandEntry must outlive the task too.
  auto body = [entry, call, reply]() -> asio::awaitable<void> {
    Reply r;
    try {
      r = co_await entry->task(*call);
    } catch (const std::exception& e) {
      log_unexpected(call->name(), e.what());
      r = Reply::reject(OnceReply::failed_unexpectedly());
    } catch (...) {
      log_unexpected(call->name(), "unknown failure");
      r = Reply::reject(OnceReply::failed_unexpectedly());
    }
    finish(*call, *reply, std::move(r));
  };
  asio::co_spawn(context.executor, std::move(body), asio::detached);
}

// The sink is copied into dispatch_command rather than moved, because an unknown name needs it
// again for the rejection.
void dispatch_or_reject(const Context& context, const std::string& name, json::Value args,
                        ReplySink reply) {
  if (!dispatch_command(context, name, std::move(args), reply))
    reply(Reply::reject_text("Command " + name + " not found"));
}

}  // namespace commands
