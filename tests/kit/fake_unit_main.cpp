// The fake unit as a program of its own, for end-to-end tests:
//   fake_unit PORT [STATUS_JSON_FILE] [--host ADDRESS] [--routes FILE] [--log FILE]
// Answers "/getStatus" with the file's JSON (or a built-in Helix status),
// prints "listening on HOST:PORT" once ready and runs until SIGINT or SIGTERM.
// SIGHUP reads the file again, so a test can change what the unit plays.
// SIGUSR1 turns a Helix hostile and back: "/getStatus" then answers a
// chunked body that never ends (Reply::endless_chunks).
// --routes adds the routes of a JSON file (see kit/fake_unit_files.hpp).
// --log appends one JSON line per request as it is answered (its wall-clock
// time in milliseconds, method, target, headers and body), written out at
// once; targets without a route then answer "OK" rather than 404 (on a Helix).
//   --b-series CGI   answer as a B-series unit under CGI; the status file then
//                    holds the B-series status
//   --library FILE   a scripted library (kit::FakeLibrary::load) on the
//                    B-series unit; b2cgi.fcgi unless --b-series names another
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "files/read.hpp"
#include "kit/fake_library.hpp"
#include "kit/fake_unit.hpp"
#include "kit/fake_unit_files.hpp"

int main(int argc, char** argv) {
  kit::FakeUnit::Options options;
  std::string status_file;
  std::string routes_file;
  std::string log_file;
  bool have_port = false;
  std::string b_series_cgi;
  std::string library_file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--b-series" && i + 1 < argc) {
      b_series_cgi = argv[++i];
    } else if (arg == "--library" && i + 1 < argc) {
      library_file = argv[++i];
    } else if (arg == "--host" && i + 1 < argc) {
      options.host = argv[++i];
    } else if (arg == "--routes" && i + 1 < argc) {
      routes_file = argv[++i];
    } else if (arg == "--log" && i + 1 < argc) {
      log_file = argv[++i];
    } else if (!have_port) {
      char* end = nullptr;
      const long port = std::strtol(arg.c_str(), &end, 10);
      if (arg.empty() || *end != '\0' || port < 0 || port > 65535) {
        std::cerr << "fake_unit: bad port " << arg << "\n";
        return 2;
      }
      options.port = static_cast<std::uint16_t>(port);
      have_port = true;
    } else if (status_file.empty()) {
      status_file = arg;
    } else {
      std::cerr << "usage: fake_unit PORT [STATUS_JSON_FILE] [--host ADDRESS] [--routes FILE] [--log FILE]\n";
      return 2;
    }
  }
  if (!have_port) {
    std::cerr << "usage: fake_unit PORT [STATUS_JSON_FILE] [--host ADDRESS] [--routes FILE] [--log FILE]\n";
    return 2;
  }

  const auto read_status = [&]() -> std::optional<json::Value> {
    if (status_file.empty()) return kit::FakeUnit::default_status();
    std::ifstream in(status_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = json::parse(text.str());
    if (!in || !parsed) {
      std::cerr << "fake_unit: " << status_file << " holds no JSON\n";
      return std::nullopt;
    }
    return std::move(*parsed);
  };
  if (!library_file.empty() && b_series_cgi.empty()) b_series_cgi = "b2cgi.fcgi";
  // Without a file a B-series unit answers the kit's B-series status.
  const auto read_b_series_status = [&]() -> std::optional<json::Value> {
    if (status_file.empty()) return kit::FakeUnit::default_b_series_status();
    return read_status();
  };
  auto status = b_series_cgi.empty() ? read_status() : read_b_series_status();
  if (!status) return 2;
  kit::FakeLibrary library;
  if (!library_file.empty()) {
    const auto text = files::read_all(library_file);
    const auto parsed = json::parse(text.value_or(""));
    if (!parsed) {
      std::cerr << "fake_unit: " << library_file << " holds no JSON\n";
      return 2;
    }
    if (auto loaded = library.load(*parsed); !loaded) {
      std::cerr << "fake_unit: " << library_file << ": " << loaded.error() << "\n";
      return 2;
    }
  }

  std::optional<json::Value> routes;
  if (!routes_file.empty()) {
    auto read = kit::read_json_file(routes_file);
    if (!read) {
      std::cerr << "fake_unit: " << read.error() << "\n";
      return 2;
    }
    routes = std::move(*read);
  }
  std::ofstream log;
  if (!log_file.empty()) {
    log.open(log_file, std::ios::binary | std::ios::app);
    if (!log) {
      std::cerr << "fake_unit: cannot write " << log_file << "\n";
      return 2;
    }
  }

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  sigaddset(&stop, SIGUSR1);
  // Blocked before the server's thread starts, so only sigwait sees them.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  try {
    kit::FakeUnit unit(options);
    const auto set = [&](const json::Value& value) {
      if (b_series_cgi.empty())
        unit.set_status(value);
      else
        unit.set_b_series_status(value);
    };
    if (!b_series_cgi.empty()) {
      unit.be_b_series(b_series_cgi);
      library.install(unit);
    }
    set(*status);
    if (routes) {
      const auto base = std::filesystem::path(routes_file).parent_path();
      if (auto added = kit::add_routes(unit, *routes, base); !added) {
        std::cerr << "fake_unit: " << routes_file << ": " << added.error() << "\n";
        return 2;
      }
    }
    if (log.is_open()) {
      unit.on_request([&log](const kit::Request& request) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        log << kit::log_line(request, ms.count()) << std::endl;
      });
      // A B-series unit keeps its own answers for commands without a route.
      if (b_series_cgi.empty()) unit.fallback([](const kit::Request&) { return kit::Reply::text("OK"); });
    }
    std::cout << "listening on " << unit.host() << ":" << unit.port() << std::endl;
    bool hostile = false;
    for (int signal = 0; sigwait(&stop, &signal) == 0 && (signal == SIGHUP || signal == SIGUSR1);) {
      hostile = signal == SIGUSR1 && b_series_cgi.empty() && !hostile;
      if (hostile) {
        unit.route("/getStatus", kit::Reply::endless_chunks());
        continue;
      }
      if (auto again = b_series_cgi.empty() ? read_status() : read_b_series_status()) set(*again);
    }
  } catch (const std::exception& e) {
    std::cerr << "fake_unit: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
