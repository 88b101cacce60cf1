#pragma once
// The listening history: "listening-log.jsonl", one entry per line, only ever
// appended to, and the last recorded entry that new ones are compared with.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "history/play.hpp"
#include "json/json.hpp"

namespace history {

inline constexpr std::string_view HISTORY_FILE = "listening-log.jsonl";
inline constexpr std::string_view LOG_TARGET = "dorvane_lib::history";
inline constexpr std::uint64_t DEFAULT_LIMIT = 500;

// Wall-clock milliseconds since the Unix epoch; 0 before it.
using Clock = std::function<std::uint64_t()>;
std::uint64_t wall_clock_ms();

class History {
 public:
  // The file lives in `folder`, which need not exist yet. The file's last good
  // entry becomes the last recorded one, so a track that keeps playing across
  // a restart is not recorded twice.
  explicit History(const std::filesystem::path& folder, Clock now = wall_clock_ms);
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Every good entry in file order; a missing or unreadable file is empty.
  std::vector<Play> read() const;

  // Appends the entry the status offers unless it repeats the last one. A
  // failed write is logged; the entry still counts as recorded, so it is not
  // tried again within the repeat window.
  void record(const NowPlaying& status);

  std::optional<Play> last() const;

  // Deletes the file (a failure is ignored) and forgets the last entry.
  void clear();

 private:
  std::filesystem::path path_;
  Clock now_;
  mutable std::mutex mutex_;  // guards last_, and the append that goes with it
  std::optional<Play> last_;
};

std::shared_ptr<History> load_history(const std::filesystem::path& folder,
                                      Clock now = wall_clock_ms);

// The reply of the history command: newest first (file order, not `at`, decides),
// at most `limit` entries, DEFAULT_LIMIT when none is given.
std::vector<Play> newest_first(const History& history, std::optional<std::uint64_t> limit);
json::Value history_reply(const History& history, std::optional<std::uint64_t> limit);

// The clearing command's body; its reply is null.
json::Value clear_history(History& history);

}  // namespace history
