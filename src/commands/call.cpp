/*
 * Hands a command body its shared state piece by piece, turning an empty pointer in the context
 * into a rejection that names the key and the command. The getters return shared pointers, so the
 * caller's copy keeps the object alive. unit() builds on session() and device(), and device()
 * notes the owed wake that the dispatcher's finish() later pays.
 */
#include "commands/call.hpp"

#include "helix/session/session.hpp"

namespace commands {

namespace {
Reply state_missing(std::string_view key, std::string_view command) {
  return Reply::reject_text("state not managed for field `" + std::string(key) + "` on command `" +
                            std::string(command) + "`");
}
}  // namespace

std::expected<std::shared_ptr<helix::session::Session>, Reply> Call::session() const {
  if (!context_.session) return std::unexpected(state_missing("session", name_));
  return context_.session;
}

std::expected<std::shared_ptr<history::History>, Reply> Call::history() const {
  if (!context_.history) return std::unexpected(state_missing("history", name_));
  return context_.history;
}

std::expected<std::shared_ptr<app::Services>, Reply> Call::app() const {
  if (!context_.app) return std::unexpected(state_missing("app", name_));
  return context_.app;
}

std::expected<std::shared_ptr<std::atomic<bool>>, Reply> Call::close() const {
  if (!context_.close) return std::unexpected(state_missing("close", name_));
  return context_.close;
}

std::expected<std::shared_ptr<updates::Pending>, Reply> Call::pending() const {
  if (!context_.pending) return std::unexpected(state_missing("pending", name_));
  return context_.pending;
}

std::expected<std::shared_ptr<saving::SavePlaces>, Reply> Call::places() const {
  if (!context_.places) return std::unexpected(state_missing("places", name_));
  return context_.places;
}

std::expected<std::shared_ptr<app::Dialogs>, Reply> Call::dialogs() const {
  if (!context_.dialogs) return std::unexpected(state_missing("app", name_));
  return context_.dialogs;
}

// Reads the session without a check, so the context must hold one; unit() makes sure of that
// first. A failed lookup leaves owe_wake_ as it was.
std::expected<helix::model::DeviceAddr, helix::client::HelixError> Call::device() {
  auto d = context_.session->device();
  if (d && wakes_) owe_wake_ = true;
  return d;
}

// The Unit refers to the session and its client rather than owning them. The context's shared
// pointer keeps the session alive, so a Unit must not outlive its Call.
std::expected<Unit, Reply> Call::unit() {
  auto session = this->session();
  if (!session) return std::unexpected(session.error());
  auto addr = device();
  if (!addr) return std::unexpected(failed(addr.error()));
  return Unit{**session, (*session)->client(), std::move(*addr)};
}

}  // namespace commands
