/*
 * Turns a parsed routes file into routes on a FakeUnit, and logged requests back into JSON lines.
 * add_routes builds a Reply from every entry before it registers the first, so a fault in the last
 * entry leaves the unit unchanged. Errors travel up as text, and add_routes puts the target in
 * front of what the helpers report.
 */
#include "kit/fake_unit_files.hpp"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "kit/generic_settings.hpp"

namespace kit {

namespace {

using Fault = std::unexpected<std::string>;

// An object cannot repeat a name, so two Set-Cookie headers need the list form, which is copied in
// list order.
std::expected<Headers, std::string> headers_of(const json::Value& v) {
  Headers headers;
  if (v.is_object()) {
    for (const auto& [name, value] : v.items()) {
      if (!value.is_string()) return Fault("header " + name + " is not text");
      headers.emplace_back(name, value.get<std::string>());
    }
    return headers;
  }
  if (!v.is_array()) return Fault("\"headers\" is neither an object nor a list");
  for (const auto& pair : v) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return Fault("a header is not a [name, value] pair of texts");
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

// Request::header does the comparison, one header at a time, so "content-type" in a routes file
// counts too.
bool names_content_type(const Headers& headers) {
  for (const auto& [name, value] : headers) {
    Request probe;
    probe.headers = {{name, value}};
    if (probe.header("Content-Type")) return true;
  }
  return false;
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // A failed open shows here. An empty file sets the fail bit of `bytes`, not of `in`, so it still
  // yields an empty string.
  if (!in) return Fault("cannot read " + file.string());
  return bytes.str();
}

std::expected<Reply, std::string> reply_of(const json::Value& entry, const std::filesystem::path& base) {
  if (!entry.is_object()) return Fault("a reply is not an object");
  Reply reply;
  // Counts body fields rather than testing reply.body, so "body": "" beside "json" is still
  // refused.
  int bodies = 0;
  for (const auto& [field, value] : entry.items()) {
    if (field == "status") {
      if (!value.is_number_unsigned() || value.get<unsigned>() < 100 || value.get<unsigned>() > 999)
        return Fault("\"status\" is not an HTTP status");
      reply.status = value.get<unsigned>();
    } else if (field == "headers") {
      auto headers = headers_of(value);
      if (!headers) return Fault(headers.error());
      reply.headers = std::move(*headers);
    } else if (field == "body") {
      if (!value.is_string()) return Fault("\"body\" is not text");
      reply.body = value.get<std::string>();
      ++bodies;
    } else if (field == "bodyFile") {
      if (!value.is_string()) return Fault("\"bodyFile\" is not text");
      // An absolute "bodyFile" replaces `base`, as the path operator / defines.
      auto bytes = read_file(base / value.get<std::string>());
      if (!bytes) return Fault(bytes.error());
      reply.body = std::move(*bytes);
      ++bodies;
    } else if (field == "json") {
      reply.body = json::dump(value);
      ++bodies;
    } else {
      return Fault("unknown field \"" + field + "\"");
    }
  }
  if (bodies > 1) return Fault("a reply has more than one body");
  // Waits until all fields are read: "headers" assigns the whole list and would wipe out a
  // Content-Type added earlier.
  if (entry.contains("json") && !names_content_type(reply.headers))
    reply.headers.emplace_back("Content-Type", "application/json");
  return reply;
}

}  // namespace

std::expected<json::Value, std::string> read_json_file(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return Fault(bytes.error());
  auto parsed = json::parse(*bytes);
  if (!parsed) return Fault(file.string() + " holds no JSON");
  return std::move(*parsed);
}

std::expected<void, std::string> add_routes(FakeUnit& unit, const json::Value& routes,
                                            const std::filesystem::path& base) {
  if (!routes.is_object()) return Fault("the routes are not an object");
  std::vector<std::pair<std::string, Reply>> replies;
  std::optional<json::Value> settings;
  for (const auto& [target, entry] : routes.items()) {
    // An entry for this target without "genericSettings" falls through and becomes an ordinary
    // fixed reply.
    if (target == "/getGenericSettings" && entry.is_object() && entry.contains("genericSettings")) {
      if (entry.size() != 1 || !entry["genericSettings"].is_object())
        return Fault(target + ": \"genericSettings\" must be the only field, and an object");
      settings = entry["genericSettings"];
      continue;
    }
    auto reply = reply_of(entry, base);
    if (!reply) return Fault(target + ": " + reply.error());
    replies.emplace_back(target, std::move(*reply));
  }
  for (auto& [target, reply] : replies) unit.route(target, std::move(reply));
  // The temporary dies at once, but its two handlers share ownership of the settings state, so the
  // routes keep working.
  if (settings) GenericSettings(unit, std::move(*settings));
  return {};
}

std::string log_line(const Request& request, std::int64_t at_ms) {
  json::Value headers = json::Value::array();
  // Pairs in a list, not an object, so repeated header names and their order survive.
  for (const auto& [name, value] : request.headers) headers.push_back(json::Value::array({name, value}));
  json::Value line = json::Value::object();
  line["at"] = at_ms;
  line["method"] = request.method;
  line["target"] = request.target;
  line["headers"] = std::move(headers);
  line["body"] = request.body;
  return json::dump(line);
}

}  // namespace kit
