#include "lib/log_setup.hpp"

#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "logging/log.hpp"

namespace shell {

namespace {

// The log tail command reads the file while the program runs, so every line
// goes to the file at once rather than when a buffer fills.
class FlushedFile : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit FlushedFile(std::shared_ptr<spdlog::sinks::rotating_file_sink_st> file) : file_(std::move(file)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    file_->log(msg);
    file_->flush();
  }
  void flush_() override { file_->flush(); }
  void set_pattern_(const std::string& pattern) override { file_->set_pattern(pattern); }

 private:
  std::shared_ptr<spdlog::sinks::rotating_file_sink_st> file_;
};

}  // namespace

std::expected<void, std::string> start_logging(const std::filesystem::path& folder, const std::string& product) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot create the log folder " + folder.string() + ": " + ec.message());
  try {
    // One file of history beside the current one; the current file, where
    // the newest lines are, never exceeds the limit.
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_st>((folder / (product + ".log")).string(),
                                                                        LOG_FILE_LIMIT, 1);
    logging::add_sink(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    logging::add_sink(std::make_shared<FlushedFile>(std::move(file)));
  } catch (const std::exception& e) {
    return std::unexpected(std::string("cannot open the log file: ") + e.what());
  }
  logging::set_level(logging::Level::Info);
  return {};
}

}  // namespace shell
