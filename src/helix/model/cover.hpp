#pragma once
// Where a unit's cover picture comes from: the unit itself (fetched by path
// through the unit client) or the web (loaded as a public picture).
#include <optional>
#include <string>
#include <string_view>

namespace helix::model {

// Whether the picture at `art` is served by the unit whose own address is
// `ip`. A relative address always is; without `ip`, a host on a private IPv4
// network (or no host at all) is taken to be the unit.
bool art_on_unit(std::string_view art, std::optional<std::string_view> ip);

// The path (with any query) to ask the unit for, beginning with "/"; none
// when the address has no path or names no file.
std::optional<std::string> art_path(std::string_view art);

// The cover of a status: a path on the unit or a web address, at most one.
struct Cover {
  std::optional<std::string> path;
  std::optional<std::string> web;
};

// Sorts an art address into a Cover against the unit's address; no art gives
// no cover.
Cover cover_of(const std::optional<std::string>& art, std::optional<std::string_view> ip);

}  // namespace helix::model
