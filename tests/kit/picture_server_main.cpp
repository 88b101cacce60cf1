// The picture server as a program of its own, for whole-program tests:
//   picture_server HOST PORT
// Serves the kit's picture routes on HOST:PORT, with a private server and a
// proxy listener on 127.0.0.1 beside it: "/to-private" redirects to the
// private server by address, "/to-name" by the name localhost, and
// "/_counts" answers "private=N proxy=M", the connections each accepted.
// Prints "listening private=P proxy=Q" once ready and runs until SIGINT or
// SIGTERM.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "kit/fake_unit.hpp"
#include "kit/picture_server.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: picture_server HOST PORT\n";
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // Blocked before the servers' threads start, so only sigwait sees them.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  try {
    kit::FakeUnit private_server;
    private_server.fallback([](const kit::Request&) { return kit::Reply::text("private"); });
    kit::FakeUnit proxy;
    proxy.fallback([](const kit::Request&) { return kit::Reply::text("proxied"); });
    const std::string private_port = std::to_string(private_server.port());
    kit::PictureServer pictures({.host = argv[1],
                                 .port = static_cast<std::uint16_t>(std::atoi(argv[2])),
                                 .private_url = "http://127.0.0.1:" + private_port + "/x",
                                 .name_url = "http://localhost:" + private_port + "/x"});
    pictures.server().route("/_counts", [&](const kit::Request&) {
      return kit::Reply::text("private=" + std::to_string(private_server.connections_opened()) +
                              " proxy=" + std::to_string(proxy.connections_opened()));
    });
    std::cout << "listening private=" << private_server.port() << " proxy=" << proxy.port() << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
  } catch (const std::exception& e) {
    std::cerr << "picture_server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
