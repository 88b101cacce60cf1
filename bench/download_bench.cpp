// A 256 MiB SD-card download from the fake unit on loopback through
// helix_download (gate, streaming read, file work on its own threads, temp
// file and rename), beside a bare Beast read-to-file loop against the same
// server that puts its file in place as durably. Prints the throughput ratio
// (goal: at least 0.9) and the process's peak memory growth during the
// download (goal: under 16 MiB). Both write to TMPDIR; on a disk that other
// work keeps busy the rounds' times vary by a factor of several, and
// TMPDIR=/dev/shm leaves the disk out of the comparison.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "commands/dispatch.hpp"
#include "helix/client/transport.hpp"
#include "kit/connected_session.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "kit/temp_dir.hpp"
#include "saving/places.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t SIZE = 256ull * 1024 * 1024;
constexpr int ROUNDS = 12;

// Kilobytes from /proc/self/status.
long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key)) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

// Lets VmHWM start again from the resident size now.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The same request read with Beast's buffer body into a file, and the file
// put in its place as durably as the program does (written beside it,
// flushed, renamed, the folder flushed); nothing else.
asio::awaitable<std::uint64_t> bare_download(std::uint16_t port, std::string path) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  co_await stream.async_connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                asio::use_awaitable);
  http::request<http::empty_body> request(http::verb::get, "/sdcard/big.flac", 11);
  request.set(http::field::host, "127.0.0.1");
  co_await http::async_write(stream, request, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::buffer_body> parser;
  parser.body_limit(boost::none);
  co_await http::async_read_header(stream, buffer, parser, asio::use_awaitable);
  // Beast reads no more than the buffer's room (at least 512 bytes), and the
  // parser empties it at every read: without room a body comes in half a
  // kilobyte at a time. The program reads with this much room too.
  buffer.reserve(64 * 1024);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  auto piece = std::make_unique<char[]>(helix::client::STREAM_PIECE);
  std::uint64_t total = 0;
  while (!parser.is_done()) {
    parser.get().body().data = piece.get();
    parser.get().body().size = helix::client::STREAM_PIECE;
    beast::error_code ec;
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec && ec != http::error::need_buffer) break;
    const std::size_t got = helix::client::STREAM_PIECE - parser.get().body().size;
    if (::write(fd, piece.get(), got) != static_cast<ssize_t>(got)) break;
    total += got;
  }
  ::fsync(fd);
  ::close(fd);
  const std::string final_path = path + ".done";
  ::rename(path.c_str(), final_path.c_str());
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
  co_return total;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  kit::FakeUnit unit(kit::FakeUnit::Options{.keep_log = false});
  unit.route("/sdcard/big.flac", kit::Reply::generated_body(SIZE));
  kit::TempDir dir("dorvane-bench");

  kit::ConnectedSession session(unit.addr(), kit::woken_only());
  if (!session.connected()) {
    std::fprintf(stderr, "the session did not connect\n");
    return 1;
  }
  kit::IoThread files(1);
  auto places = std::make_shared<saving::SavePlaces>();
  places->chose_folder(dir.path().string());
  session.context.places = places;
  session.context.blocking = files.executor();
  const json::Value args = {{"path", "/sdcard/big.flac"}, {"dest", (dir.path() / "program.flac").string()}};

  double program = 0, bare = 0;
  long growth_kb = 0;
  const auto run_program = [&]() -> bool {
    reset_peak();
    const long before = status_kb("VmRSS:");
    const auto start = Clock::now();
    const auto reply = session.call("helix_download", json::dump(args).c_str());
    program = seconds_since(start);
    growth_kb = std::max(growth_kb, status_kb("VmHWM:") - before);
    // One 256 MiB file on disk at a time.
    std::filesystem::remove(dir.path() / "program.flac");
    if (reply.kind == commands::Reply::Kind::Json && json::dump(reply.value) == std::to_string(SIZE)) return true;
    std::fprintf(stderr, "the download failed: %s\n", json::dump(reply.value).c_str());
    return false;
  };
  const auto run_bare = [&]() -> bool {
    asio::io_context io;
    const auto start = Clock::now();
    auto got = asio::co_spawn(io, bare_download(unit.port(), (dir.path() / "bare.flac").string()), asio::use_future);
    io.run();
    bare = seconds_since(start);
    std::filesystem::remove(dir.path() / "bare.flac.done");
    if (got.get() == SIZE) return true;
    std::fprintf(stderr, "the bare download came short\n");
    return false;
  };
  // Alternating which goes first, so neither always meets the disk still
  // busy with the other's data.
  // The ratio is the median of the rounds' ratios: a round the disk or the
  // machine slowed drops out of it.
  std::vector<double> programs, bares, ratios;
  for (int round = 0; round < ROUNDS; ++round) {
    const bool ok = round % 2 == 0 ? run_program() && run_bare() : run_bare() && run_program();
    if (!ok) return 1;
    programs.push_back(program);
    bares.push_back(bare);
    ratios.push_back(bare / program);
  }

  const double mib = static_cast<double>(SIZE) / (1024 * 1024);
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("download 256 MiB: program %.0f MiB/s, bare Beast loop %.0f MiB/s (medians of %d rounds)\n",
              mib / median(programs), mib / median(bares), ROUNDS);
  std::printf("download 256 MiB through helix_download / bare Beast loop, throughput: %.2f (median of the "
              "rounds' ratios, from %.2f to %.2f) (goal >= 0.9)\n",
              median(ratios), *lo, *hi);
  std::printf("download 256 MiB: peak memory growth %.1f MiB (goal <= 16 MiB)\n", growth_kb / 1024.0);
  return 0;
}
