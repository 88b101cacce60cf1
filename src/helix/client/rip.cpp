/*
 * Decodes the page's rip request and builds the upload that carries it. The decoders accept an
 * object or a positional list and return the reason for the first fault, or nothing on success.
 * From a decoded request, rip_names makes the names to send, rip_json writes them as JSON and
 * rip_body wraps that in a form whose boundary must match the one in rip_content_type.
 */
#include "helix/client/rip.hpp"

#include "helix/client/ascii_punct.hpp"
#include "json/decode.hpp"

namespace helix::client {

namespace {

constexpr std::string_view RIP_TYPE = "struct RipRequest";

std::optional<std::string> decode_tracks(const json::Value& v, std::vector<std::string>& out) {
  if (!v.is_array()) return "invalid type: " + json::describe(v) + ", expected a sequence";
  out.clear();
  out.reserve(v.size());
  for (const auto& element : v) {
    std::string name;
    if (auto reason = json::decode_value(element, name)) return reason;
    out.push_back(std::move(name));
  }
  return std::nullopt;
}

template <typename T>
std::optional<std::string> decode_optional(const json::Value* v, std::optional<T>& out) {
  // An absent key, a null pointer here, and a JSON null both leave `out` empty without an error.
  // Decoding into a local value keeps it empty on a bad value too.
  out.reset();
  if (v == nullptr || v->is_null()) return std::nullopt;
  T value{};
  if (auto reason = json::decode_value(*v, value)) return reason;
  out = std::move(value);
  return std::nullopt;
}

std::optional<std::string> missing(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

// Fields are checked in a fixed order, so with several faults the first in that order is reported.
// A failure can leave `out` partly filled.
std::optional<std::string> decode_object(const json::Value& v, RipRequest& out) {
  const auto field = [&](std::string_view key) -> const json::Value* {
    const auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
  };
  const json::Value* artist = field("artist");
  const json::Value* album = field("album");
  const json::Value* tracks = field("tracks");
  if (artist == nullptr) return missing("artist");
  if (auto reason = json::decode_value(*artist, out.artist)) return reason;
  if (album == nullptr) return missing("album");
  if (auto reason = json::decode_value(*album, out.album)) return reason;
  if (auto reason = decode_optional(field("art"), out.art)) return reason;
  if (tracks == nullptr) return missing("tracks");
  if (auto reason = decode_tracks(*tracks, out.tracks)) return reason;
  return decode_optional(field("index"), out.index);
}

std::optional<std::string> decode_list(const json::Value& v, RipRequest& out) {
  // Only the last value, the index, may be left off: four values decode with no index, three are
  // refused. The art cannot be skipped, but may be null.
  if (v.size() < 4) return "invalid length " + std::to_string(v.size()) + ", expected " + std::string(RIP_TYPE) + " with 5 elements";
  if (v.size() > 5) return "trailing characters: expected " + std::string(RIP_TYPE) + " with 5 elements";
  if (auto reason = json::decode_value(v[0], out.artist)) return reason;
  if (auto reason = json::decode_value(v[1], out.album)) return reason;
  if (auto reason = decode_optional(&v[2], out.art)) return reason;
  if (auto reason = decode_tracks(v[3], out.tracks)) return reason;
  return decode_optional(v.size() == 5 ? &v[4] : nullptr, out.index);
}

}  // namespace

std::optional<std::string> decode_value(const json::Value& v, RipRequest& out) {
  if (v.is_object()) return decode_object(v, out);
  if (v.is_array()) return decode_list(v, out);
  return "invalid type: " + json::describe(v) + ", expected " + std::string(RIP_TYPE);
}

json::Value RipStarted::to_json() const {
  json::Value v = json::Value::object();
  v["withNames"] = withNames;
  return v;
}

std::optional<RipNames> rip_names(const RipRequest& request) {
  RipNames names{ascii_punct(request.artist), ascii_punct(request.album), {}};
  // Tested after cleaning, so a name made up only of removed characters counts as missing.
  if (names.artist.empty() || names.album.empty()) return std::nullopt;
  names.tracks.reserve(request.tracks.size());
  for (std::size_t i = 0; i < request.tracks.size(); ++i) {
    std::string name = ascii_punct(request.tracks[i]);
    // Numbering starts at 1 and follows the position in the list: an empty third name, i = 2,
    // becomes "Track 3". The list keeps its length, so later names stay with their tracks.
    if (name.empty()) name = "Track " + std::to_string(i + 1);
    names.tracks.push_back(std::move(name));
  }
  return names;
}

std::string rip_json(const RipNames& names, const std::optional<std::string>& art) {
  json::Value v = json::Value::object();
  v["artist"] = names.artist;
  v["album"] = names.album;
  v["art"] = art.value_or("");
  v["tracks"] = names.tracks;
  return json::dump(v);
}

std::string rip_body(std::string_view json_text) {
  std::string body;
  // The fixed text around the JSON takes 102 bytes with the present boundary, so 128 spare bytes
  // avoid a second allocation.
  body.reserve(json_text.size() + 128);
  body += "--";
  body += RIP_BOUNDARY;
  body += "\r\nContent-Disposition: form-data; name=\"rip\"\r\n\r\n";
  body += json_text;
  // This line break belongs to the closing delimiter, not to the JSON, and the "--" after the
  // boundary marks the end of the form.
  body += "\r\n--";
  body += RIP_BOUNDARY;
  body += "--\r\n";
  return body;
}

std::string rip_content_type() {
  return "multipart/form-data; boundary=" + std::string(RIP_BOUNDARY);
}

}  // namespace helix::client
