/*
 * Records what was played in an append-only log file and reads it back for display. A new entry is
 * compared with the last one held in memory, so recording doesn't reread the file; the constructor
 * fills that entry from the log. Listings go to the file each time and are reversed and cut to the
 * limit.
 */
#include "history/history.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "files/read.hpp"
#include "files/write.hpp"
#include "logging/log.hpp"

namespace history {

namespace {

std::error_code write_entry(const std::filesystem::path& path, const Play& play) {
  std::error_code ec;
  // A bare file name has no parent, and there is then no folder to create. A folder that already
  // exists is not an error.
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return ec;
  }
  // One write for the whole line where the system allows it, so that a
  // reader meeting a line being appended sees a torn line at worst.
  return files::write_all(path, to_line(play), files::Mode::Append);
}

}  // namespace

std::uint64_t wall_clock_ms() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// path_ is declared before the other members and is set by the time read() uses it. Lines that
// don't parse are skipped, so the last entry is the last good one.
History::History(const std::filesystem::path& folder, Clock now)
    : path_(folder / HISTORY_FILE), now_(std::move(now)) {
  auto plays = read();
  if (!plays.empty()) last_ = std::move(plays.back());
}

std::vector<Play> History::read() const {
  const auto bytes = files::read_all(path_);
  if (!bytes) return {};
  return parse_log(*bytes);
}

void History::record(const NowPlaying& status) {
  auto candidate = offered_play(status, now_());
  if (!candidate) return;
  // Held across the comparison, the append and the update of last_, so two threads offering the
  // same track can't both pass the repeat check.
  std::lock_guard lock(mutex_);
  if (last_ && is_repeat(*last_, *candidate)) return;
  if (const auto ec = write_entry(path_, *candidate); ec)
    logging::warn(LOG_TARGET, "Could not write to the listening log: " + ec.message());
  last_ = std::move(candidate);
}

std::optional<Play> History::last() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void History::clear() {
  (void)::unlink(path_.c_str());  // a missing file is already cleared
  std::lock_guard lock(mutex_);
  last_.reset();
}

std::shared_ptr<History> load_history(const std::filesystem::path& folder, Clock now) {
  return std::make_shared<History>(folder, std::move(now));
}

std::vector<Play> newest_first(const History& history, std::optional<std::uint64_t> limit) {
  auto plays = history.read();
  std::reverse(plays.begin(), plays.end());
  const std::uint64_t keep = limit.value_or(DEFAULT_LIMIT);
  // Runs after the reversal, so the oldest entries are cut: 600 plays with no limit leave the
  // newest 500, and a limit of 0 leaves none.
  if (plays.size() > keep) plays.resize(static_cast<std::size_t>(keep));
  return plays;
}

json::Value history_reply(const History& history, std::optional<std::uint64_t> limit) {
  json::Value reply = json::Value::array();
  for (const auto& play : newest_first(history, limit)) reply.push_back(play.to_json());
  return reply;
}

json::Value clear_history(History& history) {
  history.clear();
  return nullptr;
}

}  // namespace history
