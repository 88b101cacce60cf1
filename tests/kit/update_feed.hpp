#pragma once
// A release feed on loopback: the manifest at "/releases/latest.json" with the
// check's query, and packages under "/releases/", signed by a test key.
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "kit/fake_unit.hpp"
#include "kit/minisign_signer.hpp"

namespace kit {

class UpdateFeed {
 public:
  UpdateFeed();

  // "http://127.0.0.1:{port}/releases/latest.json"
  std::string feed_url() const;
  // "http://127.0.0.1:{port}/releases/{name}"
  std::string url_of(std::string_view name) const;

  // The check targets this build asks for, without and with own=1.
  static std::string check_target(bool own);

  // Serves `manifest` to both check targets.
  void serve_manifest(const json::Value& manifest);
  void serve_manifest(Reply reply);
  // Serves the bytes as the package "/releases/{name}".
  void serve_package(std::string_view name, std::string bytes);

  // A manifest offering `version` with one package for this platform.
  static json::Value release(std::string_view version, json::Value notes, std::string url,
                             std::string signature);
  // A release of `bytes` at "/releases/{name}", served and signed with a
  // trusted comment stating the version.
  json::Value publish(std::string_view version, std::string_view name, std::string bytes,
                      json::Value notes = nullptr);

  const MinisignSigner& signer() const { return signer_; }
  FakeUnit& server() { return server_; }

 private:
  FakeUnit server_;
  MinisignSigner signer_;
};

}  // namespace kit
