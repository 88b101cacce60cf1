/*
 * Builds release manifests and serves them, with their packages, from a local web server. publish
 * runs the whole path: it signs the bytes, serves them, puts their URL and signature into a
 * manifest and serves that too. The other methods do single steps, so a test can combine them
 * differently.
 */
#include "kit/update_feed.hpp"

#include "updates/manifest.hpp"

namespace kit {

UpdateFeed::UpdateFeed() { server_.be_web_server(); }

std::string UpdateFeed::feed_url() const { return url_of("latest.json"); }

std::string UpdateFeed::url_of(std::string_view name) const {
  return "http://127.0.0.1:" + std::to_string(server_.port()) + "/releases/" + std::string(name);
}

std::string UpdateFeed::check_target(bool own) {
  // The version is fixed text, the same one update_restart's Services reports; change the two
  // together.
  return std::string("/releases/latest.json?os=linux&v=1.0.0-beta.5") + (own ? "&own=1" : "");
}

void UpdateFeed::serve_manifest(const json::Value& manifest) { serve_manifest(Reply::json(manifest)); }

void UpdateFeed::serve_manifest(Reply reply) {
  server_.route(check_target(false), reply);
  server_.route(check_target(true), reply);
}

void UpdateFeed::serve_package(std::string_view name, std::string bytes) {
  Reply r;
  r.headers = {{"Content-Type", "application/octet-stream"}};
  r.body = std::move(bytes);
  server_.route("/releases/" + std::string(name), r);
}

// The URL and signature go in unchecked, so a manifest that does not fit its package can be built
// as well.
json::Value UpdateFeed::release(std::string_view version, json::Value notes, std::string url,
                                std::string signature) {
  json::Value package = json::Value::object();
  package["url"] = std::move(url);
  package["signature"] = std::move(signature);
  json::Value packages = json::Value::object();
  packages[std::string(updates::PLATFORM)] = std::move(package);
  json::Value m = json::Value::object();
  m["version"] = std::string(version);
  m["notes"] = std::move(notes);
  m["packages"] = std::move(packages);
  return m;
}

json::Value UpdateFeed::publish(std::string_view version, std::string_view name, std::string bytes,
                                json::Value notes) {
  // Must come before serve_package, which moves the bytes away. For version 1.0.1 the signed
  // comment ends in "version:1.0.1".
  auto signature = signer_.sign(bytes, "timestamp:1766000000\tversion:" + std::string(version));
  serve_package(name, std::move(bytes));
  auto m = release(version, std::move(notes), url_of(name), std::move(signature));
  // Goes up last, once the package it names is being served.
  serve_manifest(m);
  return m;
}

}  // namespace kit
