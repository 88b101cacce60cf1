/*
 * Filters a line by one atomic level, finds or makes the spdlog logger for its target, and writes
 * through it to the sinks. The registry's mutex guards the sink list and the logger map, while the
 * level is read without it. A logger is made on its target's first line that passes the filter,
 * and a change of sinks rebuilds those already made. Capture takes the same path, as a sink of its
 * own plus a lowered level.
 */
#include "logging/log.hpp"

#include <atomic>
#include <map>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

namespace logging {

namespace {
struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::atomic<Level> current{Level::Info};

spdlog::level::level_enum to_spd(Level l) {
  switch (l) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

Level from_spd(spdlog::level::level_enum l) {
  switch (l) {
    case spdlog::level::trace:
    case spdlog::level::debug: return Level::Debug;
    case spdlog::level::info: return Level::Info;
    case spdlog::level::warn: return Level::Warn;
    default: return Level::Error;
  }
}

std::shared_ptr<spdlog::logger> new_logger(const Registry& r, std::string name) {
  auto l = std::make_shared<spdlog::logger>(std::move(name), r.sinks.begin(), r.sinks.end());
  // spdlog's own default level is info, which would drop Debug lines after enabled() had let them
  // through. At trace the logger passes them on, and the facade's level decides.
  l->set_level(spdlog::level::trace);
  l->set_pattern(PATTERN);
  return l;
}

std::shared_ptr<spdlog::logger> logger_for(Registry& r, std::string_view target) {
  if (auto it = r.loggers.find(target); it != r.loggers.end()) return it->second;
  auto l = new_logger(r, std::string(target));
  r.loggers.emplace(std::string(target), l);
  return l;
}

// A logger's sink list is walked without a lock while it writes, so a
// change of sinks replaces every logger instead of editing one that another
// thread may be writing through.
void renew_loggers(Registry& r) {
  for (auto& [name, l] : r.loggers) l = new_logger(r, name);
}
}  // namespace

void set_level(Level level) { current.store(level); }
bool enabled(Level level) { return level >= current.load(); }

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  // The shared pointer keeps this logger alive if another thread renews the map after the lock is
  // gone. Writing outside the lock means a slow sink does not hold up other targets, but a line
  // already under way can still reach a sink just after its removal.
  std::shared_ptr<spdlog::logger> l;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    l = logger_for(r, target);
  }
  // The message is passed as an argument, so braces in it are printed and not read as format
  // fields.
  l->log(to_spd(level), "{}", message);
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  sink->set_pattern(PATTERN);
  r.sinks.push_back(sink);
  renew_loggers(r);
}

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase(r.sinks, sink);
  renew_loggers(r);
}

struct Capture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<Line> lines;
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines.push_back({from_spd(msg.level), std::string(msg.logger_name.begin(), msg.logger_name.end()),
                     std::string(msg.payload.begin(), msg.payload.end())});
  }
  void flush_() override {}
  std::vector<Line> copy() {
    std::lock_guard lock(mutex_);
    return lines;
  }
};

// previous_ is read before the level is lowered. Nested captures must end in reverse order, or the
// last one to end restores an inner Debug.
Capture::Capture() : sink_(std::make_shared<Sink>()), previous_(current.load()) {
  set_level(Level::Debug);
  add_sink(sink_);
}

Capture::~Capture() {
  remove_sink(sink_);
  set_level(previous_);
}

std::vector<Line> Capture::lines() const { return sink_->copy(); }

std::vector<Line> Capture::lines(std::string_view target) const {
  std::vector<Line> out;
  for (auto& l : sink_->copy())
    if (l.target == target) out.push_back(l);
  return out;
}

}  // namespace logging
