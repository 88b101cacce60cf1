// What a status promises once written for the page, whichever family's reply
// it was built from. Each harness adds its own rule for the two pictures.
#pragma once

#include <cstdlib>
#include <string>

#include "helix/model/status.hpp"
#include "json/json.hpp"

namespace status_checks {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline void check_written(const helix::model::Status& s) {
  const std::string out = json::dump(s.to_json());
  std::string written;
  s.write_json(written);
  check(written == out);
  // The written status nests a little deeper than the reply it holds.
  auto back = json::parse(out, json::DEFAULT_DEPTH + 4);
  check(back.has_value() && back->is_object() && back->size() == 30);
  check(s == helix::model::Status(s));
  check(!s.volume || *s.volume <= 100);
  check(!s.artPath || s.artPath->starts_with('/'));
  check(!s.artWeb || s.artWeb->starts_with("http://") || s.artWeb->starts_with("https://"));
}

}  // namespace status_checks
