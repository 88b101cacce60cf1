#pragma once
// A fake web server for pictures: the kit's HTTP server on an address of the
// test's choice, with the picture routes the tests share, and optionally
// HTTPS in front of it with a test CA made by openssl at first use.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "kit/fake_unit.hpp"

namespace kit {

// A CA and a leaf certificate for "pics.test", 127.0.0.2 and 203.0.114.7,
// made once per test process in a folder of its own.
struct TestCa {
  std::filesystem::path ca_file;
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};
const TestCa& test_ca();

// What the picture routes serve.
inline constexpr std::string_view PNG_BYTES{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR-a-small-picture\xff", 33};
inline constexpr std::size_t PICTURE_LIMIT = 8 * 1024 * 1024;

class PictureServer {
 public:
  struct Options {
    std::string host = "127.0.0.2";
    std::uint16_t port = 0;
    bool tls = false;  // also HTTPS, on a port of its own
    std::uint16_t tls_port = 0;
    // Where "/to-private" and "/to-name" send their redirects.
    std::string private_url = "http://127.0.0.1:9/x";
    std::string name_url = "http://localhost:9/x";
  };

  // The routes:
  //   /a.png              image/png, PNG_BYTES      /none     no Content-Type
  //   /octet              application/octet-stream  /page     text/html
  //   /capital            Image/PNG                 /json     application/json
  //   /declared-too-big   declares PICTURE_LIMIT + 1 bytes and sends none
  //   /exact              PICTURE_LIMIT bytes       /chunked-too-big  one more, chunked
  //   /redirect/N         N redirects, then /a.png
  //   /to-private, /to-name  a redirect to the option's address
  //   anything else       404
  explicit PictureServer(Options options);
  ~PictureServer();
  PictureServer(const PictureServer&) = delete;
  PictureServer& operator=(const PictureServer&) = delete;

  FakeUnit& server() { return *http_; }
  std::uint16_t port() const { return http_->port(); }
  std::uint16_t tls_port() const;
  const std::string& host() const { return options_.host; }
  std::string url(std::string_view target) const;
  std::string tls_url(std::string_view target) const;
  // TLS connections accepted by the HTTPS front.
  std::size_t tls_connections() const;

 private:
  class TlsFront;
  Options options_;
  std::unique_ptr<FakeUnit> http_;
  std::unique_ptr<TlsFront> tls_;
};

}  // namespace kit
