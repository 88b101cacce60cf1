#pragma once
// The one log facade. Every line carries a target (the module path, such as
// "dorvane_lib::helix::client"), the level and a sentence. Sinks are shared by
// all targets: the shell adds the console and the size-limited file, tests add
// a capturing sink.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

namespace logging {

enum class Level { Debug, Info, Warn, Error };

// The root target, above every module's: lines about the program as a whole.
inline constexpr std::string_view APP_TARGET = "dorvane_lib";

// Level Info unless changed; lines below it reach no sink.
void set_level(Level level);
bool enabled(Level level);

void write(Level level, std::string_view target, std::string_view message);

inline void debug(std::string_view target, std::string_view m) { write(Level::Debug, target, m); }
inline void info(std::string_view target, std::string_view m) { write(Level::Info, target, m); }
inline void warn(std::string_view target, std::string_view m) { write(Level::Warn, target, m); }
inline void error(std::string_view target, std::string_view m) { write(Level::Error, target, m); }

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

// The line layout: time stamp, [target], [level], message.
inline constexpr const char* PATTERN = "%Y-%m-%d %H:%M:%S.%e [%n] [%l] %v";

struct Line {
  Level level;
  std::string target;
  std::string message;
  bool operator==(const Line&) const = default;
};

// For tests: collects every line written while it lives, at every level the
// facade lets through (it lowers the level to Debug while it lives).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<Line> lines() const;
  std::vector<Line> lines(std::string_view target) const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
  Level previous_;
};

}  // namespace logging
