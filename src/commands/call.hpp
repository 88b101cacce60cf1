#pragma once
// One command call as its body sees it: the shared state, the arguments and
// the connected unit. The wake rule lives here: a waking command that was
// given the unit wakes the session once, after its work, whatever came of it.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "commands/args.hpp"
#include "commands/dispatch.hpp"
#include "commands/reply.hpp"
#include "helix/client/error.hpp"
#include "helix/model/device_addr.hpp"

namespace helix::client {
class HelixClient;
}

namespace commands {

// The connected unit as a command body uses it: the session, its client and
// the unit's address.
struct Unit {
  helix::session::Session& session;
  helix::client::HelixClient& client;
  helix::model::DeviceAddr addr;
};

class Call {
 public:
  // A call owns what it was given, so a task can outlive the dispatcher.
  Call(Context context, std::string name, json::Value args, bool wakes)
      : context_(std::move(context)),
        name_(std::move(name)),
        args_json_(std::move(args)),
        args_(name_, args_json_),
        wakes_(wakes) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  std::string_view name() const { return name_; }
  const Args& args() const { return args_; }
  const Context& context() const { return context_; }

  // Shared state by its key; a missing one is the bridge's rejection.
  std::expected<std::shared_ptr<helix::session::Session>, Reply> session() const;
  std::expected<std::shared_ptr<history::History>, Reply> history() const;
  std::expected<std::shared_ptr<app::Services>, Reply> app() const;
  std::expected<std::shared_ptr<std::atomic<bool>>, Reply> close() const;
  std::expected<std::shared_ptr<updates::Pending>, Reply> pending() const;
  std::expected<std::shared_ptr<saving::SavePlaces>, Reply> places() const;
  // The desktop's dialogs, reached through the application handle "app".
  std::expected<std::shared_ptr<app::Dialogs>, Reply> dialogs() const;

  // One argument by its key, decoded into T; a failure is the bridge's
  // bare-text rejection.
  template <typename T>
  std::expected<T, Reply> arg(std::string_view key) const {
    auto v = args_.required<T>(key);
    if (!v) return std::unexpected(Reply::reject_text(std::move(v.error())));
    return std::move(*v);
  }
  template <typename T>
  std::expected<std::optional<T>, Reply> optional_arg(std::string_view key) const {
    auto v = args_.optional<T>(key);
    if (!v) return std::unexpected(Reply::reject_text(std::move(v.error())));
    return std::move(*v);
  }

  // The connected unit (Session::device). Once it is given, a waking command
  // owes the session one wake-up.
  std::expected<helix::model::DeviceAddr, helix::client::HelixError> device();

  // The session with its connected unit, for a body that has taken its
  // state and arguments; a failure is the reply to give.
  std::expected<Unit, Reply> unit();

  bool owes_wake() const { return owe_wake_; }

 private:
  Context context_;
  std::string name_;
  json::Value args_json_;
  Args args_;
  bool wakes_;
  bool owe_wake_ = false;
};

// A failed unit request or refused input as the page gets it.
inline Reply failed(const helix::client::HelixError& e) { return Reply::reject(e.serialize()); }

// The reply of an outcome whose value the page does not need: null, or the
// error's {code, message}.
template <typename T>
Reply done(const std::expected<T, helix::client::HelixError>& outcome) {
  if (!outcome) return failed(outcome.error());
  return Reply::json(nullptr);
}

// The reply of a body's outcome: the value, or the error's {code, message}.
inline Reply reply_of(std::expected<json::Value, helix::client::HelixError> outcome) {
  if (outcome) return Reply::json(std::move(*outcome));
  return failed(outcome.error());
}

}  // namespace commands
